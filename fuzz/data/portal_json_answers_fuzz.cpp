// Every reader of the portal's answers, by data type: the first byte picks the data type,
// the second the channel type, the rest is the answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/answer_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static const vexa::AddressTemplates urls{vexa::DataConfig{}};
    const int dataType = data[0] % 30;
    const int channelType = data[1] % 30;
    const std::string_view answer(reinterpret_cast<const char*>(data + 2), size - 2);
    const vexa::RequestResult result = vexa::parseAnswer(answer, dataType, channelType, urls);
    if (const auto* videos = std::get_if<std::vector<vexa::Video>>(&result)) {
        for (const auto& video : *videos) {
            (void)video.getPubTimeString();
            (void)video.isProgram();
        }
    }
    if (const auto* lives = std::get_if<std::vector<vexa::LiveVideo>>(&result)) {
        for (const auto& live : *lives) {
            (void)live.getState();
        }
    }
    return 0;
}
