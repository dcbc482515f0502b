// The play-list reader (XML in its own declared encoding).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/play_item.h"
#include "data/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for every input that follows.
    static const vexa::AddressTemplates urls{vexa::DataConfig{}};
    const vexa::XmlParser parser(std::string_view(reinterpret_cast<const char*>(data), size),
                                 vexa::XmlParser::kPlayList, urls);
    // Only a list of play items goes on to the M3U8 writer, so the writer meets just what the
    // reader accepted.
    if (const auto* items = std::get_if<std::vector<vexa::PlayItem>>(&parser.result())) {
        int64_t duration = 0;
        (void)vexa::PlayItem::m3u8Text(*items, duration);
    }
    return 0;
}
