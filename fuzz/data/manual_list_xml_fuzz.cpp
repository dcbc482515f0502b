// The hand-picked list reader (GB18030 bytes, read from the "<DOCUMENT>" marker on).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vexa::AddressTemplates urls{vexa::DataConfig{}};
    const vexa::XmlParser parser(std::string_view(reinterpret_cast<const char*>(data), size),
                                 vexa::XmlParser::kManualRecommendations, urls);
    (void)parser.result();
    return 0;
}
