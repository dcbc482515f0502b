// Turns a time into the byte position of the FLV keyframe before it, from the keyframe
// index that writers put into onMetaData ("keyframes": "filepositions" and "times"), so a
// seek far into a segment that is not cached can ask the server for the segment from there.
//
// While it looks for the metadata it also keeps the codec configuration (the AVC and AAC
// sequence header tags at the start of the segment): a stream the server starts at a
// keyframe carries an FLV header but no configuration, and needs it put back to decode.
//
// One thread uses a splitter at a time (the playlist player's control thread).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/flv/amf0_value.h"
#include "engine/flv/flv_source.h"

struct FlvKeyframe {
    double time = 0;      // seconds
    double position = 0;  // byte offset of the keyframe's tag in the file
};

class flvsplitter : public RefCountImpl {
public:
    static constexpr int kHeaderAttempts = 11;
    // A script-data tag larger than this is not read (the biggest real indexes are a few
    // hundred KiB).
    static constexpr uint32_t kMaxScriptSize = 4u << 20;
    // A sequence header tag larger than this is not kept.
    static constexpr uint32_t kMaxConfigTagSize = 1u << 16;

    // `source` must outlive the splitter. `retry_wait_ms` is the pause between attempts at
    // the header of a segment whose first bytes are still on their way.
    explicit flvsplitter(FlvSource* source, int retry_wait_ms = 1000);

    // True when the metadata and at least one audio or video tag were found.
    virtual bool ReadHeader();
    // Fills duration, file size and the keyframe list from the metadata; returns 1.
    virtual int ReadIndex();
    // 1 with the keyframe's byte position for `t_ms`, or 0 when there is no answer.
    virtual int Lookup(float t_ms, int64_t* position);
    virtual double GetFileSize();
    virtual double GetDuration();

    const std::vector<FlvKeyframe>& keyframes() const { return keyframes_; }
    const Amf0Value& metadata() const { return metadata_value_; }
    // The FLV header, the first previous-tag size and the sequence header tags (each with
    // its previous-tag size), in file order; empty until ReadHeader found the header.
    const std::vector<uint8_t>& codec_config() const { return codec_config_; }

private:
    bool ReadExactly(uint8_t* buffer, int length, int* last_result);
    bool ReadFileHeader();
    bool ReadScriptData(uint32_t size);
    bool KeepConfigTag(const uint8_t tag_header[11], uint32_t size, bool* is_config);
    void ReadKeyframes(const Amf0Value& keyframes);

    FlvSource* source_;
    int retry_wait_ms_;
    uint8_t header_[9] = {};
    uint32_t script_size_ = 0;
    Amf0Value metadata_name_;
    Amf0Value metadata_value_;
    double duration_ = 0;
    double file_size_ = 0;
    std::vector<FlvKeyframe> keyframes_;
    std::vector<uint8_t> codec_config_;
};
