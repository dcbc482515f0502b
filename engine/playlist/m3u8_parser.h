// M3U8 playlists, with the in-house "#EXT-TAVO-" tags that carry what the engine learned
// while fetching them.
#pragma once

#include "engine/playlist/playlist_parser.h"

// Reads M3U8 into the shared lists, storing EXTINF seconds as milliseconds. Save and UpdateSegment
// do nothing here, so figures learnt while playing never rewrite the M3U8 file.
class CM3U8Parser : public CPlaylistParser {
public:
    CM3U8Parser() : CPlaylistParser(PLAYLIST_KIND_M3U8) {}

    int Parse(const char* path) override;
    int Localize(const char* output_path, const char* base_path) override;
    int GetSegment(int index, SegmentInfo* out) override;
    void SetHttpRange(const char* path, bool range) override;
    void SetRedirectUrl(const char* path, const char* url) override;
    int Save(const char* path) override;
    void UpdateSegment(int index, int64_t duration, int64_t start, int64_t byte_size,
                       int64_t byte_offset) override;

    int32_t GetTargetDuration() const { return target_duration_; }
    int32_t GetMediaSequence() const { return media_sequence_; }
    bool HasEndList() const { return end_list_; }

private:
    // Values of the latest matching tag Parse read; numbers beyond 32 bits are clamped.
    int32_t target_duration_ = 0;
    int32_t media_sequence_ = 0;
    bool end_list_ = false;
};
