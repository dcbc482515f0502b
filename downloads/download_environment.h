// What the download manager needs from the application around it. The app wires the real
// services; tools and tests pass a LoopMainQueue, a fake reachability and a free-space rule
// of their own.
#pragma once

#include <functional>
#include <optional>

#include "platform/services/main_queue.h"
#include "platform/services/reachability.h"

namespace vexa {

// The platform's time to finish work after the application leaves the screen. Linux has
// none; the app may provide one.
class BackgroundTaskHost {
public:
    using TaskId = unsigned long;
    virtual ~BackgroundTaskHost() = default;
    // None when the device cannot run tasks in the background. `expired` runs on any thread
    // when the time is up.
    virtual std::optional<TaskId> beginBackgroundTask(std::function<void()> expired) = 0;
    virtual void endBackgroundTask(TaskId task) = 0;
};

struct DownloadEnvironment {
    MainQueue& mainQueue;
    const Reachability& reachability;
    // The application controller's guard (FreeSpaceCheck::checkFreeSpace); true lets a
    // download start. Called from the caller's thread of downloadNext.
    std::function<bool()> checkFreeSpace;
    // Adds the delta to the application controller's count of activities that keep the
    // screen awake. May be empty.
    std::function<void(int delta)> changeIdleTimerCount;
    BackgroundTaskHost* backgroundTasks = nullptr;  // none: no background time to ask for
};

}  // namespace vexa
