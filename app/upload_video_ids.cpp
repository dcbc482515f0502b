#include "app/upload_video_ids.h"

#include <atomic>
#include <cstdint>

namespace vexa {
namespace {

// Ids of clips without a clip id count down from the bottom of the range; hashed ones stay
// above it.
constexpr std::int32_t kHashedRange = 1 << 30;

}  // namespace

int uploadVideoId(const std::string& clipId) {
    if (clipId.empty()) {
        static std::atomic<std::int32_t> next{-kHashedRange - 1};
        return next.fetch_sub(1);
    }
    std::uint32_t hash = 2166136261u;  // FNV-1a: the same in every run and on every machine
    for (unsigned char c : clipId) {
        hash = (hash ^ c) * 16777619u;
    }
    return -static_cast<int>(hash % kHashedRange) - 1;
}

}  // namespace vexa
