// Streams that a server starts at a keyframe's byte position ("segment?start=N").
//
// Such a stream is an FLV header followed by the file's tags from byte N on: the codec
// sequence headers from the segment's beginning are missing, so a decoder cannot start on
// it. FlvSplicedSource puts them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/flv/flv_source.h"

// The segment URL with the start parameter: "?start=N", or "&start=N" when the URL already
// has a query.
std::string FlvStartUrl(std::string_view segment_url, int64_t byte_position);

// Reads `start_stream` as the kept codec configuration (flvsplitter::codec_config(): an
// FLV header and the sequence header tags) followed by the stream's tags without its own
// header. A stream that does not begin with an FLV header is taken as tags from its first
// byte. Positions are those of the spliced stream. The inner source must outlive this one.
class FlvSplicedSource : public FlvSource {
public:
    FlvSplicedSource(std::vector<uint8_t> codec_config, FlvSource* start_stream);

    bool Open() override;
    void Close() override;
    int Read(uint8_t* buffer, int length) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override;

    // The spliced length for an inner stream of `inner_length` bytes; 0 while the inner
    // stream's header has not been read yet.
    int64_t SplicedLength(int64_t inner_length) const;

private:
    // Works out how many leading bytes of the inner stream are its own header. False while
    // they have not arrived (or cannot be read).
    bool FindTagStart(int* last_result);

    std::vector<uint8_t> config_;
    FlvSource* inner_;
    int64_t position_ = 0;     // in the spliced stream
    int64_t inner_skip_ = -1;  // bytes of the inner stream before its first tag; -1 unknown
};
