// Where each played video was left, written to the database on a thread of its own and in the
// order asked, so the GUI thread never waits on the disk. Players hand it their place as they
// pause, seek, every few seconds while they play and as they close: a kill, a crash or a
// phone swept away loses at most the last few seconds of viewing.
#pragma once

#include <functional>

#include "data/video.h"
#include "platform/services/serial_worker.h"

namespace vexa {

class PlaceKeeper {
public:
    // A playing video's place is handed over at least this often.
    static constexpr int kKeepEverySeconds = 5;

    // Runs work on the main thread; it may be called after the application's own queue has
    // gone, since a closing player hands over its place from the engine's thread.
    using OnMainThread = std::function<void(std::function<void()>)>;

    // Places handed over before destruction are still written.
    explicit PlaceKeeper(OnMainThread onMainThread) : onMainThread_(std::move(onMainThread)) {}

    // Any thread. `position` and `duration` in seconds, as the player has them; `stored` runs
    // on the main thread once the place is written (or found not to be one to keep).
    void keep(const Video& played, double position, double duration,
              std::function<void()> stored = {});

private:
    const OnMainThread onMainThread_;
    SerialWorker worker_;  // last: its work uses the rest
};

}  // namespace vexa
