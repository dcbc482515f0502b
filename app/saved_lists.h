// The watch-later list and the favourites as the list rows keep them: every read and write
// of the local database runs on a thread of its own, in the order asked, and its answer comes
// back on the main thread. The GUI thread never waits on the disk. What changes the lists
// through here is told to the listeners, on the main thread, after the answer.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/library_file.h"
#include "data/video.h"
#include "platform/services/listeners.h"
#include "platform/services/main_queue.h"
#include "platform/services/serial_worker.h"
#include "store/stored_video.h"

namespace vexa {

// A video was stored in or deleted from `list`, which holds `count` videos now.
struct SavedListChanged {
    VideoListType list = kWatchLater;
    int count = 0;
};
// A library file was read into the lists: any of them may have changed.
struct SavedListsImported {};

using SavedListEvent = std::variant<SavedListChanged, SavedListsImported>;
using SavedListListeners = Listeners<SavedListEvent>;

class SavedLists {
public:
    struct Marks {
        bool watchLater = false;
        bool favourite = false;
    };

    // `mainQueue` outlives this. Work asked for before destruction still runs.
    explicit SavedLists(MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    // Whether the video is in either list.
    void marks(const Video& video, std::function<void(Marks)> done);
    // Stores the video in the list and answers how many the list holds then.
    void add(const Video& video, VideoListType list, std::function<void(int count)> done);
    // Deletes the video (by id above 0, else by detail address) and answers how many are left.
    void remove(const Video& video, VideoListType list, std::function<void(int left)> done);
    // Newest first.
    void videos(VideoListType list, std::function<void(std::vector<Video>)> done);
    void count(VideoListType list, std::function<void(int)> done);
    // Reads a library file into the lists (importLibrary) and answers how it went.
    void importLibrary(const std::filesystem::path& file, std::function<void(LibraryOutcome)> done);
    // Any other slow call of the screens (the download manager's), in the same order.
    void run(std::function<void()> work) { worker_.post(std::move(work)); }

    // Main thread.
    [[nodiscard]] SavedListListeners::Subscription subscribe(
        SavedListListeners::Listener listener) {
        return listeners_->subscribe(std::move(listener));
    }

private:
    template <typename Result>
    void answer(std::function<void(Result)> done, Result result);
    // Answers, then tells the listeners, unless the lists have gone by then.
    template <typename Result>
    void answerAndTell(std::function<void(Result)> done, Result result, SavedListEvent event);

    MainQueue& mainQueue_;
    // Main thread; the answers posted there hold it weakly, as they may run after the lists
    // have gone.
    const std::shared_ptr<SavedListListeners> listeners_ = std::make_shared<SavedListListeners>();
    SerialWorker worker_;
};

}  // namespace vexa
