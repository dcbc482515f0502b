// What one my-space section lists, read off the GUI thread: the downloads, or the stored
// favourites or watch-later videos, newest first.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "data/video.h"
#include "downloads/download_events.h"
#include "downloads/downloading.h"

namespace vexa {

struct ScreenServices;
class VideoCellView;

// The sections, by tag.
inline constexpr int kDownloadsSection = 1;
inline constexpr int kFavouritesSection = 2;
inline constexpr int kUploadsSection = 3;
inline constexpr int kWatchLaterSection = 4;

struct SectionRecords {
    std::vector<Downloading> downloads;  // section 1
    std::vector<Video> videos;           // sections 2 and 4
};

// Reads section 1, 2 or 4 on the saved lists' thread and answers on the GUI thread, unless
// `receiver` has gone by then. With `skipVanished`, finished downloads whose playlist file
// is gone are left out.
void loadSectionRecords(ScreenServices& services, QObject* receiver, int section, bool skipVanished,
                        std::function<void(SectionRecords)> done);

// How a list of downloads follows the manager: the tile of a download whose status changed or
// that made progress shows it in place; any other change, or a change of a download without a
// tile, calls `reload`.
void followDownloads(const DownloadEvent& event, const std::vector<VideoCellView*>& tiles,
                     const std::function<void()>& reload);

}  // namespace vexa
