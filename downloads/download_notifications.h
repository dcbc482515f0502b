// The notifications the download manager posts on the main queue, with the manager as
// their object.
#pragma once

namespace vexa {

// The download lists changed. No payload, or after a pause or resume key "1" holding the
// record (a Downloading).
inline constexpr const char* kDownloadingChangedNotification = "notify_downloading_changed";
inline constexpr const char* kDownloadingRecordKey = "1";

// A download finished or failed for good: key "1" holds its record (a Downloading) with its
// new status.
inline constexpr const char* kDownloadEndedNotification = "notify_download_ended";

// Once a second for every running download: "downloadingId", "state" (the engine's),
// "speed" (bytes per second) and "progress" (percent) as int, "duration" (milliseconds) as
// std::int64_t, "fileSize" as std::uint32_t (the low 32 bits of the bytes fetched).
inline constexpr const char* kDownloadingStatusChangedNotification =
    "notify_downloadingstatus_changed";

}  // namespace vexa
