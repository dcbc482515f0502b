/*
 * Each list operation posts a task to worker_, which opens its own DatabaseHelper, does the read
 * or write and hands the result to answer or answerAndTell. Both post to mainQueue_, so callbacks
 * run on the main thread in the order the worker produced them. The changes (add, remove and a
 * successful import) also notify the listeners after the callback; reads only answer.
 */
#include "app/saved_lists.h"

#include "resolve/video_history.h"
#include "store/database_helper.h"

namespace vexa {
namespace {

// An empty videoInfoUrl is passed on as no address at all.
std::optional<std::string> detailAddress(const Video& video) {
    if (video.videoInfoUrl.empty()) {
        return std::nullopt;
    }
    return video.videoInfoUrl;
}

}  // namespace

template <typename Result>
void SavedLists::answer(std::function<void(Result)> done, Result result) {
    // With no callback, nothing is posted.
    if (done) {
        mainQueue_.post([done = std::move(done), result = std::move(result)] { done(result); });
    }
}

template <typename Result>
void SavedLists::answerAndTell(std::function<void(Result)> done, Result result,
                               SavedListEvent event) {
    mainQueue_.post([done = std::move(done), result = std::move(result), event,
                     listeners = std::weak_ptr<SavedListListeners>(listeners_)] {
        // Unlike answer, this posts even without done, so the listeners still hear of the change.
        if (done) {
            done(result);
        }
        if (const std::shared_ptr<SavedListListeners> alive = listeners.lock()) {
            alive->notify(event);
        }
    });
}

void SavedLists::marks(const Video& video, std::function<void(Marks)> done) {
    // The id, address and callback are captured by value, so the caller's Video may go before the
    // task runs.
    worker_.post([this, id = video.videoId, url = detailAddress(video), done = std::move(done)] {
        DatabaseHelper database;
        answer(done, Marks{database.checkVideo(id, url, kWatchLater),
                           database.checkVideo(id, url, kFavourites)});
    });
}

void SavedLists::add(const Video& video, VideoListType list, std::function<void(int)> done) {
    worker_.post([this, stored = storedVideoFrom(video), list, done = std::move(done)] {
        DatabaseHelper database;
        database.insertVideo(stored, list);
        // The count is read after the insert on the same worker, so it already includes this
        // video.
        const int count = database.getVideosNumber(list);
        answerAndTell(done, count, SavedListChanged{list, count});
    });
}

void SavedLists::remove(const Video& video, VideoListType list, std::function<void(int)> done) {
    worker_.post(
        [this, id = video.videoId, url = detailAddress(video), list, done = std::move(done)] {
            DatabaseHelper database;
            database.deleteVideo(id, url, list);
            const int count = database.getVideosNumber(list);
            answerAndTell(done, count, SavedListChanged{list, count});
        });
}

void SavedLists::importLibrary(const std::filesystem::path& file,
                               std::function<void(LibraryOutcome)> done) {
    worker_.post([this, file, done = std::move(done)] {
        // Qualified so that it calls the free function, not this member of the same name.
        LibraryOutcome outcome = vexa::importLibrary(file);
        if (outcome.ok()) {
            answerAndTell(done, std::move(outcome), SavedListsImported{});
        } else {
            answer(done, std::move(outcome));
        }
    });
}

void SavedLists::videos(VideoListType list, std::function<void(std::vector<Video>)> done) {
    worker_.post([this, list, done = std::move(done)] {
        DatabaseHelper database;
        std::vector<Video> result;
        for (const StoredVideo& stored :
             database.getVideos(list).value_or(std::vector<StoredVideo>{})) {
            result.push_back(videoFrom(stored));
        }
        answer(done, std::move(result));
    });
}

void SavedLists::count(VideoListType list, std::function<void(int)> done) {
    worker_.post([this, list, done = std::move(done)] {
        answer(done, DatabaseHelper().getVideosNumber(list));
    });
}

}  // namespace vexa
