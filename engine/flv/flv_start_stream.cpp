/*
 * Builds the keyframe-start URL for a segment and serves a spliced stream: first the kept codec
 * configuration bytes, then the inner start stream with its own FLV header and the first
 * previous-tag-size field cut off, when it has them. FindTagStart reads the inner header once, on
 * the first read past the configuration, and records how many inner bytes to skip. Seek and Read
 * then map a spliced position p at or past the configuration to inner position inner_skip_ + p -
 * configuration size. Until that skip is known, Seek only records the position, and the inner seek
 * waits for the first Read that needs inner bytes.
 */
#include "engine/flv/flv_start_stream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFileHeaderSize = 9;
constexpr int kPreviousTagSize = 4;
// The header's own size field can claim anything; real files say 9.
constexpr uint32_t kMaxHeaderSize = 4096;

}  // namespace

// Picks '?' when the URL has no query yet, else '&'. For example, "seg.flv" with 5000 gives
// "seg.flv?start=5000", and "seg.flv?k=1" gives "seg.flv?k=1&start=5000". The 40-byte buffer holds
// the separator, "start=" and any int64 in decimal.
std::string FlvStartUrl(std::string_view segment_url, int64_t byte_position) {
    char parameter[40];
    std::snprintf(parameter, sizeof parameter, "%cstart=%" PRId64,
                  segment_url.find('?') == std::string_view::npos ? '?' : '&', byte_position);
    std::string url(segment_url);
    url += parameter;
    return url;
}

FlvSplicedSource::FlvSplicedSource(std::vector<uint8_t> codec_config, FlvSource* start_stream)
    : config_(std::move(codec_config)), inner_(start_stream) {}

bool FlvSplicedSource::Open() {
    position_ = 0;
    inner_skip_ = -1;
    return inner_->Open();
}

void FlvSplicedSource::Close() {
    inner_->Close();
}

// Runs its work once per Open; a known skip returns at once. It reads the first 9 inner bytes from
// position 0, which leaves the inner source past the header. On a short or failed read,
// last_result gets that read's result (0 or negative) and the skip stays unknown, so a later Read
// tries again.
bool FlvSplicedSource::FindTagStart(int* last_result) {
    if (inner_skip_ >= 0) {
        return true;
    }
    if (!inner_->Seek(0)) {
        *last_result = -1;
        return false;
    }
    uint8_t header[kFileHeaderSize];
    int done = 0;
    while (done < kFileHeaderSize) {
        const int got = inner_->Read(header + done, kFileHeaderSize - done);
        if (got <= 0) {
            // A stream shorter than a header has no tags worth splicing either.
            *last_result = got;
            return false;
        }
        done += got;
    }
    if (std::memcmp(header, "FLV", 3) != 0) {
        inner_skip_ = 0;
        return true;
    }
    // Bytes 5 to 8 hold the big-endian header size. It is clamped to 9..4096, and the 4-byte
    // previous-tag-size field after the header is added, so the usual size of 9 gives a skip of
    // 13.
    const uint32_t header_size = (uint32_t{header[5]} << 24) | (uint32_t{header[6]} << 16) |
                                 (uint32_t{header[7]} << 8) | header[8];
    inner_skip_ =
        std::clamp<uint32_t>(header_size, kFileHeaderSize, kMaxHeaderSize) + kPreviousTagSize;
    return true;
}

int FlvSplicedSource::Read(uint8_t* buffer, int length) {
    if (length <= 0) {
        return 0;
    }
    const auto config_size = static_cast<int64_t>(config_.size());
    // Bytes before the configuration's end come from config_ alone. A read never crosses into the
    // inner stream, so the call after the last configuration byte starts on the inner tags.
    if (position_ < config_size) {
        const int n = static_cast<int>(std::min<int64_t>(length, config_size - position_));
        std::memcpy(buffer, config_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int last = 0;
    if (inner_skip_ < 0) {
        if (!FindTagStart(&last)) {
            return last;
        }
        // The first inner read seeks explicitly for two reasons: FindTagStart moved the inner
        // source, and an earlier Seek may already have put the spliced position past the
        // configuration.
        if (!inner_->Seek(inner_skip_ + position_ - config_size)) {
            return -1;
        }
    }
    const int got = inner_->Read(buffer, length);
    if (got > 0) {
        position_ += got;
    }
    return got;
}

bool FlvSplicedSource::Seek(int64_t position) {
    if (position < 0) {
        return false;
    }
    const auto config_size = static_cast<int64_t>(config_.size());
    if (position >= config_size && inner_skip_ >= 0 &&
        !inner_->Seek(inner_skip_ + position - config_size)) {
        return false;
    }
    // A position inside the configuration parks the inner source at its first tag, so reading on
    // past the configuration continues there without another seek.
    if (position < config_size && inner_skip_ >= 0 && !inner_->Seek(inner_skip_)) {
        return false;
    }
    position_ = position;
    return true;
}

int64_t FlvSplicedSource::Tell() {
    return position_;
}

// Example: a 300-byte configuration and a 10,013-byte inner stream with a skip of 13 give 10,300.
// An inner length shorter than the skip also gives 0.
int64_t FlvSplicedSource::SplicedLength(int64_t inner_length) const {
    if (inner_skip_ < 0 || inner_length < inner_skip_) {
        return 0;
    }
    return static_cast<int64_t>(config_.size()) + inner_length - inner_skip_;
}
