// What the download manager tells its listeners, always on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "downloads/downloading.h"
#include "platform/services/listeners.h"

namespace vexa {

// A download was queued.
struct DownloadAdded {
    Downloading record;
};
// One download's status changed (paused, resumed), with its record as it is now.
struct DownloadChanged {
    Downloading record;
};
// A download was cancelled: its row and folder are gone.
struct DownloadRemoved {
    int id = 0;
};
// Many rows changed at once (all stopped or paused, a start refused for want of space): read
// the lists again.
struct DownloadsReloaded {};
// A download finished or failed for good, with its record and its new status.
struct DownloadEnded {
    Downloading record;
};
// Once a second for every running download, unless the manager is in background mode.
struct DownloadProgressed {
    int downloadingId = 0;
    int state = 0;               // the engine's
    int speed = 0;               // bytes per second
    int progress = 0;            // percent
    std::int64_t duration = 0;   // milliseconds
    std::uint64_t fileSize = 0;  // bytes fetched
};

using DownloadEvent = std::variant<DownloadAdded, DownloadChanged, DownloadRemoved,
                                   DownloadsReloaded, DownloadEnded, DownloadProgressed>;
using DownloadListeners = Listeners<DownloadEvent>;
// Subscribes to the download manager's events: what the screens are handed in its place.
using WatchDownloads =
    std::function<DownloadListeners::Subscription(DownloadListeners::Listener listener)>;

}  // namespace vexa
