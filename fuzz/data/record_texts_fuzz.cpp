// The text operations the readers apply to the services' fields: markup cleaning, genre
// numbers, Beijing-time dates and the shapes of hand-picked addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/recommended_address.h"
#include "data/utility.h"
#include "data/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vexa::AddressTemplates urls{vexa::DataConfig{}};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vexa::Video::cleanHtml(text);
    (void)vexa::Video::convertType(text);
    (void)vexa::Utility::dateFromString(text, "yyyy-MM-dd HH:mm:ss");
    (void)vexa::Utility::dateFromString(text, "yyyy-MM-dd HH:mm");
    vexa::Video video;
    vexa::applyRecommendedAddress(video, text, urls);
    return 0;
}
