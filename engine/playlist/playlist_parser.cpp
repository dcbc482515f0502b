/*
 * Reads and writes the engine's own segment playlist and holds the segment list that both playlist
 * readers fill. Parsing runs BeginParse, then a loop of ReadLine calls through the parser's shared
 * line reader feeding AppendSegment or AppendVariant, then EndParse, which empties the lists on
 * failure. While playing, UpdateSegment changes a segment's figures under figures_lock_ and
 * rewrites the file at once through ReplaceFile. The destructor tries again when a change is still
 * unsaved.
 */
#include "engine/playlist/playlist_parser.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/os_file.h"
#include "engine/base/os_sync.h"

namespace {

constexpr char kTavoFirstLine[] = "#TAVO-PLAYLIST";
constexpr char kExtInf[] = "#EXTINF:";
constexpr char kTavoOpts[] = "#EXT-TAVO-OPTS:";
constexpr char kTavoHttpRange[] = "#EXT-TAVO-HTTPRANGE:";

const char* RangeText(bool range) {
    return range ? "true" : "false";
}

// Writes text to path through a temporary file and a rename, so a crash while saving
// leaves the old playlist, never a truncated one.
bool ReplaceFile(const std::string& path, const std::string& text) {
    // Any leftover file with this temporary name is overwritten.
    const std::string temporary = path + ".tmp";
    FILE* file = os_fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so the file is always closed. Its result counts because buffered bytes
    // are written at that point. On any failure the temporary is removed and the old file stays.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ParsePlaylistFlag(const char* value) {
    return strcasecmp(value, "true") == 0;
}

// strtoll skips leading blanks and stops at the first non-digit, so " 12," gives 12, "9.5" gives 9
// and text without digits gives 0.
int32_t ParsePlaylistInt(const char* text) {
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

CPlaylistParser::CPlaylistParser(PlaylistKind kind) : kind_(kind) {
    os_mutex_init(&figures_lock_);
}

CPlaylistParser::~CPlaylistParser() {
    // A change whose save failed is written once more to the last parsed path.
    if (modified_) {
        SaveLocked(path_.c_str());
    }
    os_mutex_destroy(&figures_lock_);
}

int CPlaylistParser::BeginParse(const char* path, const char* first_line) {
    segments_.clear();
    variants_.clear();
    variant_list_ = false;
    total_duration_ = 0;
    total_bytes_ = 0;
    // A fresh reader drops bytes still buffered from the previous file. The state is cleared
    // before the path is checked, so a failed parse leaves no old entries.
    reader_ = PlaylistLineReader{};
    if (path == nullptr || *path == '\0') {
        return -1;
    }
    path_ = path;
    const int fd = os_open(path, O_RDONLY);
    if (fd < 0) {
        return -1;
    }
    char line[kPlaylistLineBufferSize];
    // The comparison sees the line with trailing blanks and line ends removed, so a CRLF first
    // line matches but one with leading spaces does not.
    if (ReadLine(fd, line, sizeof line) <= 0 || std::strcmp(line, first_line) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int CPlaylistParser::EndParse(int fd, bool ok) {
    close(fd);
    if (!ok) {
        segments_.clear();
        variants_.clear();
        variant_list_ = false;
        total_duration_ = 0;
        total_bytes_ = 0;
    }
    return ok ? 1 : 0;
}

int CPlaylistParser::FillSegment(int index, SegmentInfo* out, bool every_segment_new) {
    const Segment* segment = SegmentAt(index);
    if (segment == nullptr || out == nullptr) {
        return 0;
    }
    // The list itself is fixed once shared, so only the copy of the figures, which UpdateSegment
    // changes, needs the lock.
    OsMutexLock hold(&figures_lock_);
    *out = {segment->url.c_str(), segment->duration,    segment->start,
            segment->byte_size,   segment->byte_offset, every_segment_new || segment->new_stream};
    return 1;
}

bool CPlaylistParser::AppendSegment(const char* url, int64_t duration, int64_t byte_size,
                                    bool new_stream) {
    if (segments_.size() + variants_.size() >= kMaxPlaylistEntries) {
        return false;
    }
    // Start and offset are the running sums before this segment: durations 4000 and 5000 give
    // starts 0 and 4000 and a total of 9000.
    segments_.push_back({url, duration, total_duration_, byte_size, total_bytes_, new_stream});
    total_duration_ += duration;
    total_bytes_ += byte_size;
    return true;
}

bool CPlaylistParser::AppendVariant(const char* url) {
    if (segments_.size() + variants_.size() >= kMaxPlaylistEntries) {
        return false;
    }
    variants_.emplace_back(url);
    return true;
}

const CPlaylistParser::Segment* CPlaylistParser::SegmentAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= segments_.size()) {
        return nullptr;
    }
    return &segments_[static_cast<size_t>(index)];
}

int CPlaylistParser::Parse(const char* path) {
    const int fd = BeginParse(path, kTavoFirstLine);
    if (fd < 0) {
        return 0;
    }
    char line[kPlaylistLineBufferSize];
    bool ok = true;
    int64_t duration = 0;
    int64_t byte_size = 0;
    while (ok && ReadLine(fd, line, sizeof line) > 0) {
        // Durations are taken as written, in the milliseconds SaveLocked writes. Each value
        // applies to the next URL line and is then cleared.
        if (const char* value = playlist_tag_value(line, kTavoOpts)) {
            byte_size = ParsePlaylistInt(value);
        } else if (const char* inf = playlist_tag_value(line, kExtInf)) {
            duration = ParsePlaylistInt(inf);
        } else if (const char* range = playlist_tag_value(line, kTavoHttpRange)) {
            http_range_ = ParsePlaylistFlag(range);
        } else if (line[0] != '#') {
            // Every segment of this format is marked as a new stream, and a playlist with no
            // segments still parses.
            ok = AppendSegment(line, duration, byte_size, true);
            duration = 0;
            byte_size = 0;
        }
    }
    return EndParse(fd, ok);
}

int CPlaylistParser::Localize(const char*, const char*) {
    return 0;
}

// The new URL does not set modified_, so it reaches the file only with a later saved change.
int CPlaylistParser::SetSegmentUrl(int index, const char* url) {
    if (url == nullptr || SegmentAt(index) == nullptr) {
        return 0;
    }
    segments_[static_cast<size_t>(index)].url = url;
    return 1;
}

int CPlaylistParser::GetSegment(int index, SegmentInfo* out) {
    return FillSegment(index, out, true);
}

bool CPlaylistParser::IsVariantList() {
    return variant_list_;
}

// Only the URL is filled; the other fields keep their defaults.
int CPlaylistParser::GetVariant(int index, VariantInfo* out) {
    if (!variant_list_ || index < 0 || static_cast<size_t>(index) >= variants_.size() ||
        out == nullptr) {
        return 0;
    }
    *out = VariantInfo{};
    out->url = variants_[static_cast<size_t>(index)].c_str();
    return 1;
}

int CPlaylistParser::GetSegmentCount() {
    return static_cast<int>(segments_.size());
}
int64_t CPlaylistParser::GetTotalDuration() {
    OsMutexLock hold(&figures_lock_);
    return total_duration_;
}
int64_t CPlaylistParser::GetTotalBytes() {
    OsMutexLock hold(&figures_lock_);
    return total_bytes_;
}

const char* CPlaylistParser::GetSeekMode() {
    return seek_mode_.empty() ? nullptr : seek_mode_.c_str();
}
const char* CPlaylistParser::GetUserAgent() {
    return user_agent_.empty() ? nullptr : user_agent_.c_str();
}
const char* CPlaylistParser::GetExtraHeader() {
    return extra_header_.empty() ? nullptr : extra_header_.c_str();
}
const char* CPlaylistParser::GetRedirectUrl() {
    return redirect_url_.empty() ? nullptr : redirect_url_.c_str();
}

bool CPlaylistParser::GetHttpRange() {
    OsMutexLock hold(&figures_lock_);
    return http_range_;
}
void CPlaylistParser::SetHttpRange(const char*, bool range) {
    OsMutexLock hold(&figures_lock_);
    http_range_ = range;
}
void CPlaylistParser::SetRedirectUrl(const char*, const char*) {}
int CPlaylistParser::GetKind() {
    return kind_;
}

int CPlaylistParser::Save(const char* path) {
    OsMutexLock hold(&figures_lock_);
    return SaveLocked(path);
}

// Writes nothing unless a change is pending. Start and offset are not stored: Parse rebuilds them
// as running sums from the durations and byte sizes written here.
int CPlaylistParser::SaveLocked(const char* path) {
    if (!modified_ || path == nullptr || *path == '\0') {
        return 0;
    }
    std::string text = std::string(kTavoFirstLine) + "\n";
    char number[64];
    for (const Segment& segment : segments_) {
        std::snprintf(number, sizeof number, "#EXTINF: %lld,\n",
                      static_cast<long long>(segment.duration));
        text += number;
        std::snprintf(number, sizeof number, "#EXT-TAVO-OPTS: %lld,\n",
                      static_cast<long long>(segment.byte_size));
        text += number;
        text += segment.url + "\n";
    }
    text += std::string(kTavoHttpRange) + RangeText(http_range_) + "\n#TAVO-ENDLIST\n";
    if (!ReplaceFile(path, text)) {
        return 0;
    }
    // The flag stays set after a failed write, so the next update or the destructor tries again.
    modified_ = false;
    return 1;
}

void CPlaylistParser::UpdateSegment(int index, int64_t duration, int64_t start, int64_t byte_size,
                                    int64_t byte_offset) {
    OsMutexLock hold(&figures_lock_);
    if (SegmentAt(index) != nullptr) {
        Segment& segment = segments_[static_cast<size_t>(index)];
        if (total_duration_ != 0) {
            total_duration_ -= segment.duration;
        }
        total_duration_ += duration;
        // The byte total moves by the difference: a segment going from 1000 to 1500 bytes adds
        // 500.
        total_bytes_ += byte_size - segment.byte_size;
        segment.duration = duration;
        segment.start = start;
        segment.byte_size = byte_size;
        segment.byte_offset = byte_offset;
        modified_ = true;
    }
    // Each call rewrites the whole file while holding the lock, so GetSegment, the totals and the
    // range flag wait for it. An invalid index writes only a change left over from a failed save.
    SaveLocked(path_.c_str());
}

int WriteSingleSegmentPlaylist(CPlaylistParser* parser, const char* path, const char* url,
                               int64_t byte_size) {
    // Writes one entry with duration 0, the given byte size and the parser's current range flag.
    if (parser == nullptr || path == nullptr || *path == '\0' || url == nullptr || *url == '\0') {
        return 0;
    }
    char opts[64];
    std::snprintf(opts, sizeof opts, "#EXT-TAVO-OPTS: %lld,\n", static_cast<long long>(byte_size));
    const std::string text = std::string(kTavoFirstLine) + "\n#EXTINF: 0,\n" + opts + url + "\n" +
                             kTavoHttpRange + RangeText(parser->GetHttpRange()) +
                             "\n#TAVO-ENDLIST\n";
    ReplaceFile(path, text);
    return 0;
}
