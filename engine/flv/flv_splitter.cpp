#include "engine/flv/flv_splitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/os_time.h"

namespace {

constexpr uint8_t kTagAudio = 8;
constexpr uint8_t kTagVideo = 9;
constexpr uint8_t kTagScript = 18;
constexpr uint8_t kCodecAvc = 7;
constexpr uint8_t kSoundAac = 10;
constexpr int kTagHeaderSize = 11;
constexpr int kHandledKeys = 3;
// Past this a double no longer holds every byte offset exactly, and the conversion to a
// 64-bit position could overflow.
constexpr double kMaxPosition = 9007199254740992.0;

uint32_t BigEndian24(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
}

void AppendBigEndian32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

bool Usable(double value, double limit) {
    return std::isfinite(value) && value >= 0 && value <= limit;
}

}  // namespace

flvsplitter::flvsplitter(FlvSource* source, int retry_wait_ms)
    : source_(source), retry_wait_ms_(retry_wait_ms) {}

bool flvsplitter::ReadExactly(uint8_t* buffer, int length, int* last_result) {
    int done = 0;
    while (done < length) {
        const int got = source_->Read(buffer + done, length - done);
        *last_result = got;
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

// The header of a segment still downloading may not be there yet: try again once a
// while, unless the item reports that it will not come.
bool flvsplitter::ReadFileHeader() {
    int last = 0;
    bool read = ReadExactly(header_, sizeof header_, &last);
    for (int attempt = 1; !read && last != FlvSource::kGone && attempt < kHeaderAttempts;
         ++attempt) {
        os_sleep_us(int64_t{retry_wait_ms_} * 1000);
        if (!source_->Seek(0)) {
            return false;
        }
        read = ReadExactly(header_, sizeof header_, &last);
    }
    return read && std::memcmp(header_, "FLV", 3) == 0;
}

bool flvsplitter::ReadScriptData(uint32_t size) {
    script_size_ = size;
    if (size > kMaxScriptSize) {
        return false;
    }
    std::vector<uint8_t> data(size);
    int last = 0;
    if (!ReadExactly(data.data(), static_cast<int>(size), &last)) {
        return false;
    }
    Amf0Reader reader(data.data(), data.size());
    Amf0Value name;
    Amf0Value value;
    if (!reader.Read(&name) || !reader.Read(&value)) {
        return false;
    }
    metadata_name_ = std::move(name);
    metadata_value_ = std::move(value);
    return true;
}

// Reads the first data bytes of an audio or video tag; a sequence header is read whole and
// kept. The reader is left somewhere inside the tag.
bool flvsplitter::KeepConfigTag(const uint8_t tag_header[11], uint32_t size, bool* is_config) {
    *is_config = false;
    uint8_t first[2] = {};
    int last = 0;
    const int wanted = size >= 2 ? 2 : static_cast<int>(size);
    if (!ReadExactly(first, wanted, &last)) {
        return false;
    }
    if (size < 2 || first[1] != 0) {
        return true;
    }
    const bool avc = tag_header[0] == kTagVideo && (first[0] & 0x0F) == kCodecAvc;
    const bool aac = tag_header[0] == kTagAudio && (first[0] >> 4) == kSoundAac;
    if (!avc && !aac) {
        return true;
    }
    *is_config = true;
    if (size > kMaxConfigTagSize) {
        return true;
    }
    std::vector<uint8_t> tag(tag_header, tag_header + kTagHeaderSize);
    tag.insert(tag.end(), first, first + 2);
    tag.resize(kTagHeaderSize + size);
    if (!ReadExactly(tag.data() + kTagHeaderSize + 2, static_cast<int>(size - 2), &last)) {
        return false;
    }
    codec_config_.insert(codec_config_.end(), tag.begin(), tag.end());
    AppendBigEndian32(&codec_config_, static_cast<uint32_t>(tag.size()));
    return true;
}

bool flvsplitter::ReadHeader() {
    codec_config_.clear();
    if (!source_->Open()) {
        return false;
    }
    if (!ReadFileHeader()) {
        source_->Close();
        return false;
    }
    // The kept configuration starts with a header whose tags follow right after it.
    codec_config_.assign(header_, header_ + 5);
    AppendBigEndian32(&codec_config_, sizeof header_);
    AppendBigEndian32(&codec_config_, 0);

    uint8_t bytes[kTagHeaderSize];
    int last = 0;
    bool metadata_read = false;
    bool media_seen = false;
    bool frame_seen = false;
    // The tags start after the header and the first previous-tag size (4 bytes).
    bool more = ReadExactly(bytes, 4, &last);
    while (more && !(metadata_read && frame_seen)) {
        const int64_t tag_start = source_->Tell();
        if (!ReadExactly(bytes, kTagHeaderSize, &last)) {
            break;
        }
        const uint32_t size = BigEndian24(bytes + 1);
        if (bytes[0] == kTagScript) {
            // Metadata that cannot be decoded still counts as found; the index stays empty.
            ReadScriptData(size);
            metadata_read = true;
        } else if (bytes[0] == kTagVideo || bytes[0] == kTagAudio) {
            bool is_config = false;
            if (!KeepConfigTag(bytes, size, &is_config)) {
                break;
            }
            media_seen = true;
            frame_seen = frame_seen || !is_config;
        }
        // Past the sequence headers nothing more is needed, so stop at the first frame.
        if (metadata_read && frame_seen) {
            break;
        }
        more = source_->Seek(tag_start + kTagHeaderSize + size) && ReadExactly(bytes, 4, &last);
    }
    source_->Close();
    return metadata_read && media_seen;
}

void flvsplitter::ReadKeyframes(const Amf0Value& keyframes) {
    keyframes_.clear();
    const Amf0Value* positions = keyframes.Member("filepositions");
    const Amf0Value* times = keyframes.Member("times");
    if (positions == nullptr || times == nullptr || positions->type != Amf0Type::kStrictArray ||
        times->type != Amf0Type::kStrictArray) {
        return;
    }
    // A pair only counts when both halves are usable numbers; a list longer than the other
    // has nothing to pair with.
    const size_t count = std::min(positions->children.size(), times->children.size());
    for (size_t i = 0; i < count; ++i) {
        const Amf0Value& position = positions->children[i];
        const Amf0Value& time = times->children[i];
        if (position.type == Amf0Type::kNumber && time.type == Amf0Type::kNumber &&
            Usable(position.number, kMaxPosition) && Usable(time.number, kMaxPosition)) {
            keyframes_.push_back({time.number, position.number});
        }
    }
}

int flvsplitter::ReadIndex() {
    if (metadata_value_.type != Amf0Type::kObject && metadata_value_.type != Amf0Type::kEcmaArray) {
        return 1;
    }
    int handled = 0;
    for (const Amf0Value& member : metadata_value_.children) {
        if (handled >= kHandledKeys) {
            break;
        }
        if (member.KeyIs("duration") && member.type == Amf0Type::kNumber) {
            duration_ = member.number;
            ++handled;
        } else if (member.KeyIs("filesize") && member.type == Amf0Type::kNumber) {
            file_size_ = member.number;
            ++handled;
        } else if (member.KeyIs("keyframes") && member.type == Amf0Type::kObject) {
            ReadKeyframes(member);
            ++handled;
        }
    }
    // A keyframe must lie inside the file: a seek to a position past its end would wait for
    // bytes that never come. The segment's own size counts first, the metadata's if unknown.
    const int64_t source_size = source_->Size();
    const double end = source_size > 0 ? static_cast<double>(source_size)
                       : Usable(file_size_, kMaxPosition) && file_size_ > 0 ? file_size_
                                                                            : kMaxPosition + 1;
    std::erase_if(keyframes_,
                  [end](const FlvKeyframe& keyframe) { return keyframe.position >= end; });
    return 1;
}

int flvsplitter::Lookup(float t_ms, int64_t* position) {
    if (keyframes_.empty()) {
        return 0;
    }
    const double t = t_ms;
    if (t < keyframes_.front().time * 1000) {
        *position = static_cast<int64_t>(keyframes_.front().position);
        return 1;
    }
    for (size_t i = 0; i + 1 < keyframes_.size(); ++i) {
        if (keyframes_[i].time * 1000 < t && keyframes_[i + 1].time * 1000 > t) {
            *position = static_cast<int64_t>(keyframes_[i].position);
            return 1;
        }
    }
    return 0;
}

double flvsplitter::GetFileSize() {
    return file_size_;
}

double flvsplitter::GetDuration() {
    return duration_;
}
