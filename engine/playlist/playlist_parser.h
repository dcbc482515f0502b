// The engine's own segment playlist ("#TAVO-PLAYLIST") and the state both playlist readers
// share. CM3U8Parser (m3u8_parser.h) reads M3U8 with the in-house "#EXT-TAVO-" tags.
//
// A parser is filled by Parse (and SetSegmentUrl) before it is shared. Once shared, only
// the figures learnt while playing change (UpdateSegment, SetHttpRange): they and the
// totals are guarded by figures_lock_; the rest is only read.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/playlist/playlist_line_reader.h"

struct SegmentInfo {
    const char* url = nullptr;  // owned by the parser
    int64_t duration = 0;       // milliseconds
    int64_t start = 0;          // milliseconds: sum of the earlier durations
    int64_t byte_size = 0;
    int64_t byte_offset = 0;  // sum of the earlier byte sizes
    bool new_stream = false;
};

struct VariantInfo {
    const char* url = nullptr;  // owned by the parser
    int32_t bandwidth = 0;      // stream attributes are not read
    int32_t flag = 1;
    int32_t reserved = 0;
};

enum PlaylistKind : int { PLAYLIST_KIND_TAVO = 0, PLAYLIST_KIND_M3U8 = 1 };

// A playlist with more entries than this is refused: every entry costs memory.
constexpr size_t kMaxPlaylistEntries = 100000;

class CPlaylistParser : public RefCountImpl {
public:
    CPlaylistParser() : CPlaylistParser(PLAYLIST_KIND_TAVO) {}
    ~CPlaylistParser() override;

    virtual int Parse(const char* path);
    virtual int Localize(const char* output_path, const char* base_path);
    virtual int SetSegmentUrl(int index, const char* url);
    virtual int GetSegment(int index, SegmentInfo* out);
    virtual bool IsVariantList();
    virtual int GetVariant(int index, VariantInfo* out);
    virtual int GetSegmentCount();
    virtual int64_t GetTotalDuration();
    virtual int64_t GetTotalBytes();
    virtual const char* GetSeekMode();
    virtual const char* GetUserAgent();
    virtual const char* GetExtraHeader();
    virtual bool GetHttpRange();
    virtual void SetHttpRange(const char* path, bool range);
    virtual void SetRedirectUrl(const char* path, const char* url);
    virtual const char* GetRedirectUrl();
    virtual int GetKind();
    virtual int Save(const char* path);
    virtual void UpdateSegment(int index, int64_t duration, int64_t start, int64_t byte_size,
                               int64_t byte_offset);

protected:
    struct Segment {
        std::string url;
        int64_t duration = 0;
        int64_t start = 0;
        int64_t byte_size = 0;
        int64_t byte_offset = 0;
        bool new_stream = false;
    };

    explicit CPlaylistParser(PlaylistKind kind);

    // Forgets the previous playlist, remembers path, opens it and checks its first line.
    // Returns the descriptor positioned after that line, or -1.
    int BeginParse(const char* path, const char* first_line);
    // Closes fd; a failed parse leaves no entries. Returns Parse's result.
    int EndParse(int fd, bool ok);
    int FillSegment(int index, SegmentInfo* out, bool every_segment_new);
    // Appends a segment with the running sums as start and offset; false past the cap.
    bool AppendSegment(const char* url, int64_t duration, int64_t byte_size, bool new_stream);
    bool AppendVariant(const char* url);
    int ReadLine(int fd, char* out, size_t size) {
        return read_playlist_line(&reader_, fd, out, size);
    }
    const Segment* SegmentAt(int index) const;

    int SaveLocked(const char* path);

    std::string path_;
    // The list is fixed once shared; the figures of its segments are guarded by
    // figures_lock_, as are the totals, http_range_ and modified_.
    std::vector<Segment> segments_;
    std::vector<std::string> variants_;
    bool variant_list_ = false;
    pthread_mutex_t figures_lock_;
    int64_t total_duration_ = 0;
    int64_t total_bytes_ = 0;
    std::string seek_mode_;  // empty: absent
    std::string user_agent_;
    std::string extra_header_;
    bool http_range_ = false;
    std::string redirect_url_;
    bool modified_ = false;

private:
    PlaylistKind kind_ = PLAYLIST_KIND_TAVO;
    PlaylistLineReader reader_;
};

// Writes a one-segment in-house playlist for a plain media URL. Always returns 0.
int WriteSingleSegmentPlaylist(CPlaylistParser* parser, const char* path, const char* url,
                               int64_t byte_size);

// Value of a "true"/"false" playlist flag: true only for "true", case ignored.
bool ParsePlaylistFlag(const char* value);
// Leading decimal integer of text, clamped to 32 bits; 0 when there is none.
int32_t ParsePlaylistInt(const char* text);
