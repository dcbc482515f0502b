/*
 * Brings a playlist URL or local path onto disk in the cache folder, sniffs its first bytes, and
 * builds a catcher for it: an M3U8 catcher for a media playlist, a plain catcher otherwise. A
 * remote URL is first fetched as a short ranged probe under a ".part" name. An M3U8 probe cut
 * short is fetched again whole before being renamed into place, while a non-playlist body becomes
 * a one-segment playlist. Master playlists recurse through AcquireAtDepth into their first
 * variant. Catchers live on a singly linked list guarded by list_mutex_, which lookups, Remove and
 * StopAll share; the C functions at the end wrap the manager for callers that hold only a pointer.
 */
#include "engine/cache/catch_manager.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "engine/base/os_file.h"
#include "engine/base/os_sync.h"
#include "engine/base/remote_url.h"
#include "engine/net/http_easy.h"
#include "engine/playlist/m3u8_parser.h"
#include "engine/playlist/resolve_url.h"

namespace {

// The first download of a remote URL stops after this many bytes (1 MiB), enough to sniff its
// start; an M3U8 probe that did not reach the end is fetched again up to kPlaylistLimit.
constexpr uint64_t kProbeLimit = 1048576;
// A playlist is text; one larger than this is not one we can use.
constexpr uint64_t kPlaylistLimit = 16 * 1048576;
// Master playlists that name master playlists are followed this deep at most.
constexpr int kMaxVariantDepth = 4;
// Bytes read from a file's start to decide its format; a file starting with "#EXTM3U" counts as
// M3U8 only when at least kM3U8MinimumLength of them were read.
constexpr size_t kSniffLength = 128;
constexpr size_t kM3U8MinimumLength = 32;

// True only when the file exists and can be opened for reading; the descriptor is closed at once.
bool FileOpens(const std::string& path) {
    const int fd = os_open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// Up to kSniffLength bytes from the file's start; empty when it cannot be opened or the read
// fails, shorter when the file is shorter.
std::string ReadStart(const std::string& path) {
    std::string start(kSniffLength, '\0');
    const int fd = os_open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return {};
    }
    const ssize_t n = read(fd, start.data(), start.size());
    close(fd);
    start.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return start;
}

// The local file name of a variant playlist: the last part of its path, so that nothing a
// server names can place the file outside the cache folder.
std::string VariantFileName(std::string_view uri) {
    // Query and fragment are cut first, so "low/index.m3u8?t=5" gives "index.m3u8".
    uri = uri.substr(0, uri.find_first_of("?#"));
    const size_t slash = uri.rfind('/');
    std::string name(slash == std::string_view::npos ? uri : uri.substr(slash + 1));
    // "1.m3u8" is the default name AcquireAtDepth gives the top playlist, so a variant of that
    // name would overwrite its master; empty, "." and ".." would name a folder.
    if (name.empty() || name == "." || name == ".." || name == "1.m3u8") {
        name = "variant.m3u8";
    }
    return name;
}

// The tail and the suffix are copied into strings because strcasecmp needs terminated text.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           strcasecmp(std::string(text.substr(text.size() - suffix.size())).c_str(),
                      std::string(suffix).c_str()) == 0;
}

// What DownloadPlaylist reports back; done_now stays false when no download took place, which
// later steps use to tell a fresh fetch from a cached file.
struct Download {
    bool done_now = false;
    bool reached_end = true;
    bool seekable = false;
    int64_t size = 0;
    std::string effective_url;
};

// Downloads into path (a temporary name): true when the body arrived whole or filled the
// limit; anything else removes the file, so a broken download is never taken for a playlist.
bool DownloadPlaylist(const char* url, const std::string& path, uint64_t limit, bool force_range,
                      int io_timeout_ms, Download* result) {
    CHttpEasyGet get(url);
    get.SetForceRange(force_range);
    if (io_timeout_ms > 0) {
        get.SetIoTimeout(io_timeout_ms);
    }
    const int64_t written = get.DownloadToFile(path.c_str(), limit);
    result->done_now = true;
    result->reached_end = get.reached_end();
    result->seekable = get.IsSeekable();
    result->size = get.size_at_open();
    const char* effective = get.GetEffectiveUrl();
    // The effective URL is kept only when it differs from url ignoring case, so an empty one means
    // no redirect was seen.
    result->effective_url =
        effective != nullptr && strcasecmp(effective, url) != 0 ? effective : std::string();
    struct stat info {};
    // The file counts as usable when it reaches limit bytes, even if DownloadToFile returned a
    // negative count.
    const bool filled =
        os_stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) >= limit;
    if (written >= 0 || filled) {
        return true;
    }
    unlink(path.c_str());
    return false;
}

}  // namespace

VPlaylistCatchManager::VPlaylistCatchManager() {
    os_mutex_init(&list_mutex_);
}

VPlaylistCatchManager::~VPlaylistCatchManager() {
    StopAll();
    os_mutex_destroy(&list_mutex_);
}

// The RefPtr is made while the lock is held, so the catcher stays alive after the lock is released
// even if it is removed meanwhile.
RefPtr<CPlaylistCatch> VPlaylistCatchManager::FindMatching(const char* url) {
    OsMutexLock lock(&list_mutex_);
    for (CPlaylistCatch* c = head_.get(); c != nullptr; c = c->GetNext()) {
        if (c->MatchesUrl(url)) {
            return RefPtr<CPlaylistCatch>(c);
        }
    }
    return {};
}

RefPtr<CPlaylistCatch> VPlaylistCatchManager::FindCatch(int id) {
    OsMutexLock lock(&list_mutex_);
    for (CPlaylistCatch* c = head_.get(); c != nullptr; c = c->GetNext()) {
        if (c->GetId() == id) {
            return RefPtr<CPlaylistCatch>(c);
        }
    }
    return {};
}

// New catchers go to the front, so the list stays newest first and FindMatching meets the newest
// match first.
void VPlaylistCatchManager::Link(CPlaylistCatch* catcher) {
    OsMutexLock lock(&list_mutex_);
    catcher->SetNext(head_.get());
    head_ = catcher;
}

bool VPlaylistCatchManager::Remove(int id) {
    // Declared before the lock so it is destroyed after the lock: if this is the catcher's last
    // reference, it is dropped with list_mutex_ free.
    RefPtr<CPlaylistCatch> removed;
    OsMutexLock lock(&list_mutex_);
    CPlaylistCatch* previous = nullptr;
    for (CPlaylistCatch* c = head_.get(); c != nullptr; previous = c, c = c->GetNext()) {
        if (c->GetId() != id) {
            continue;
        }
        // A downloading catcher stays linked and the caller gets false; it has to be stopped
        // first.
        if (c->GetState() == CATCH_DOWNLOADING) {
            return false;
        }
        removed = c;
        if (previous == nullptr) {
            head_ = c->GetNext();
        } else {
            previous->SetNext(c->GetNext());
        }
        removed->SetNext(nullptr);
        return true;
    }
    return false;
}

void VPlaylistCatchManager::StopAll() {
    // The whole list is taken out under the lock and stopped outside it, so Stop(true), which
    // waits for each catcher, never holds list_mutex_, and lookups meanwhile find nothing.
    RefPtr<CPlaylistCatch> head;
    {
        OsMutexLock lock(&list_mutex_);
        head = std::move(head_);
    }
    while (head) {
        head->Stop(true);
        // The next node is held before this one's link is cleared, so the rest of the chain stays
        // reachable.
        RefPtr<CPlaylistCatch> next(head->GetNext());
        head->SetNext(nullptr);
        head = std::move(next);
    }
}

int VPlaylistCatchManager::AcquirePlaylist(const char* url, const char* cache_dir,
                                           const char* file_name) {
    return AcquireAtDepth(url, cache_dir, file_name, 0);
}

int VPlaylistCatchManager::AcquireAtDepth(const char* url, const char* cache_dir,
                                          const char* file_name, int depth) {
    // Depth 0 is the URL asked for and each variant hop adds one, so at most kMaxVariantDepth hops
    // are followed before giving up with -1.
    if (url == nullptr || *url == '\0' || cache_dir == nullptr || *cache_dir == '\0' ||
        depth > kMaxVariantDepth) {
        return -1;
    }
    // A URL already caught returns its existing id instead of a second catcher.
    if (RefPtr<CPlaylistCatch> existing = FindMatching(url)) {
        return existing->GetId();
    }
    const bool http = IsRemoteUrl(url);
    std::string dir = cache_dir;
    // Reading back() is fine here: cache_dir was checked non-empty above.
    if (dir.back() != '/') {
        dir += '/';
    }
    // A local path is read in place; only a remote playlist is stored in the cache folder, under
    // file_name or "1.m3u8".
    const std::string path = http ? dir + (file_name != nullptr ? file_name : "1.m3u8") : url;
    int id = 0;
    {
        // Taken when asked, not when linked: two acquisitions at once (a download starting while
        // a video opens) fetch for a while before either is linked and must not share a number.
        OsMutexLock lock(&list_mutex_);
        id = next_id_++;
    }
    Download download;
    std::string read_path = path;
    // The probe goes to a temporary name and replaces path only once known complete, so a partial
    // fetch never sits under the cached name.
    const std::string probe = path + ".part";
    if (http && FileOpens(path)) {
        // What this manager stores starts one of two ways; anything else is a damaged copy,
        // which is fetched again and never taken for the media itself.
        const std::string cached = ReadStart(path);
        if (!(cached.size() >= kM3U8MinimumLength && cached.starts_with("#EXTM3U")) &&
            !cached.starts_with("#TAVO-PLAYLIST")) {
            unlink(path.c_str());
        }
    }
    // Fetch only when nothing usable is on disk; a local file that does not open, or the
    // no-network setting, ends here with -1.
    if (!FileOpens(path)) {
        if (!http || no_network_.load() ||
            !DownloadPlaylist(url, probe, kProbeLimit, true, io_timeout_ms_.load(), &download)) {
            return -1;
        }
        read_path = probe;
    }
    const std::string start = ReadStart(read_path);
    RefPtr<CPlaylistCatch> catcher;
    if (start.size() >= kM3U8MinimumLength && start.starts_with("#EXTM3U")) {
        if (download.done_now) {
            // The probe stopped before the end, so the playlist is fetched again in full, up to
            // kPlaylistLimit and without a forced range; a second fetch that still does not reach
            // the end fails. The first effective URL is kept in case the second reports none.
            if (!download.reached_end) {
                const std::string effective = download.effective_url;
                if (!DownloadPlaylist(url, probe, kPlaylistLimit, false, io_timeout_ms_.load(),
                                      &download) ||
                    !download.reached_end) {
                    unlink(probe.c_str());
                    return -1;
                }
                if (download.effective_url.empty()) {
                    download.effective_url = effective;
                }
            }
            // Only now does the complete playlist take the cached name.
            if (std::rename(probe.c_str(), path.c_str()) != 0) {
                unlink(probe.c_str());
                return -1;
            }
        }
        RefPtr<CM3U8Parser> parser(new CM3U8Parser);
        if (download.done_now) {
            // Only a fresh download has range and redirect details to pass; a cached file is
            // parsed as it stands.
            parser->SetHttpRange(path.c_str(), download.seekable);
            if (!download.effective_url.empty()) {
                parser->SetRedirectUrl(path.c_str(), download.effective_url.c_str());
            }
        }
        if (parser->Parse(path.c_str()) != 1) {
            return -1;
        }
        // A master playlist is not caught itself: its first variant is acquired instead, and that
        // variant's id is returned.
        if (parser->IsVariantList()) {
            VariantInfo variant;
            if (parser->GetVariant(0, &variant) != 1) {
                return -1;
            }
            const std::string name = VariantFileName(variant.url);
            // A local master's variant is looked for beside it: with path "/data/a/master.m3u8"
            // and variant "low/index.m3u8", the next call reads "/data/a/index.m3u8".
            if (!http) {
                const size_t slash = path.rfind('/');
                const std::string local_dir =
                    slash == std::string::npos ? "" : path.substr(0, slash + 1);
                return AcquireAtDepth((local_dir + name).c_str(), cache_dir, name.c_str(),
                                      depth + 1);
            }
            std::string nested;
            const char* redirect = parser->GetRedirectUrl();
            // A relative variant URI resolves against the URL the server redirected to, when there
            // was one, else against url.
            ResolveUrl(nested, redirect != nullptr ? redirect : url, variant.url);
            // Stored beside the cache's own files ("desc", "0.mav", ...): a name of the
            // server's must not take the place of one of them.
            const std::string stored = EndsWithIgnoringCase(name, ".m3u8") ? name : name + ".m3u8";
            return AcquireAtDepth(nested.c_str(), cache_dir, stored.c_str(), depth + 1);
        }
        catcher = new CM3U8Catch(parser.get(), id, url, cache_dir);
    } else {
        RefPtr<CPlaylistParser> parser(new CPlaylistParser);
        // A remote body that is not M3U8 is rewritten as a one-segment playlist when it was just
        // fetched, or when the cached file does not already start with "#TAVO-PLAYLIST"; such a
        // cached file is parsed as it stands.
        if (http && !start.empty() && (download.done_now || !start.starts_with("#TAVO-PLAYLIST"))) {
            // A plain media file: the probe's first bytes are not needed any more.
            parser->SetHttpRange(path.c_str(), download.seekable);
            WriteSingleSegmentPlaylist(parser.get(), path.c_str(), url, download.size);
        }
        if (download.done_now) {
            unlink(probe.c_str());
        }
        // An empty start means the file could not be read, for a remote or a local path alike.
        if (start.empty() || parser->Parse(path.c_str()) != 1) {
            return -1;
        }
        catcher = new CPlaylistCatch(parser.get(), id, url, cache_dir);
    }
    catcher->SetIoTimeout(io_timeout_ms_.load());
    // Linking comes last, so a catcher is never found by id or URL before it is fully set up.
    Link(catcher.get());
    return id;
}

// The returned manager holds one reference, which catch_manager_close drops after stopping every
// catcher.
catch_manager_t catch_manager_new() {
    auto* manager = new VPlaylistCatchManager;
    manager->AddRef();
    return manager;
}

void catch_manager_close(catch_manager_t manager) {
    if (manager != nullptr) {
        manager->StopAll();
        manager->Release();
    }
}

int catch_manager_add(catch_manager_t manager, const char* url, const char* cache_dir) {
    return manager != nullptr ? manager->AcquirePlaylist(url, cache_dir, nullptr) : -1;
}

// Returns 1 whatever happens: id -1 (a failed add) and unknown ids are ignored.
int catch_manager_start(catch_manager_t manager, int id) {
    if (manager != nullptr && id != -1) {
        if (RefPtr<CPlaylistCatch> catcher = manager->FindCatch(id)) {
            catcher->Start();
        }
    }
    return 1;
}

int catch_manager_stop(catch_manager_t manager, int id) {
    if (manager != nullptr) {
        if (RefPtr<CPlaylistCatch> catcher = manager->FindCatch(id)) {
            catcher->Stop(true);
        }
    }
    return 1;
}

// A catcher still downloading is not removed, and the caller is not told.
void catch_manager_remove(catch_manager_t manager, int id) {
    if (manager != nullptr) {
        manager->Remove(id);
    }
}

void catch_manager_status(catch_manager_t manager, int id, int* status, int64_t* speed,
                          int* percent, int64_t* total_duration_ms, int64_t* total_bytes) {
    // For an unknown id or a null manager the outputs are left untouched; each null output pointer
    // is skipped.
    RefPtr<CPlaylistCatch> catcher = manager != nullptr ? manager->FindCatch(id) : nullptr;
    if (!catcher) {
        return;
    }
    if (status != nullptr) {
        *status = catcher->GetState();
    }
    if (speed != nullptr) {
        *speed = catcher->GetSpeed();
    }
    if (percent != nullptr) {
        *percent = catcher->GetProgressPercent();
    }
    if (total_duration_ms != nullptr) {
        *total_duration_ms = catcher->GetTotalDurationMs();
    }
    if (total_bytes != nullptr) {
        *total_bytes = catcher->GetTotalBytes();
    }
}
