// The top list's unwrapping of its script assignment, with and without the music fall-back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vexa::AddressTemplates urls{vexa::DataConfig{}};
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    (void)vexa::Video::parseTopVideoList(answer, vexa::channel_type::kNews, urls);
    (void)vexa::Video::parseTopVideoList(answer, vexa::channel_type::kMusic, urls);
    return 0;
}
