// The watch-later list and the favourites as the list rows keep them: every read and write
// of the local database runs on a thread of its own, in the order asked, and its answer comes
// back on the main thread. The GUI thread never waits on the disk.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/video.h"
#include "platform/services/main_queue.h"
#include "platform/services/serial_worker.h"
#include "store/stored_video.h"

namespace vexa {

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
    // Any other slow call of the screens (the download manager's), in the same order.
    void run(std::function<void()> work) { worker_.post(std::move(work)); }

private:
    template <typename Result>
    void answer(std::function<void(Result)> done, Result result);

    MainQueue& mainQueue_;
    SerialWorker worker_;
};

}  // namespace vexa
