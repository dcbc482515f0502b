// JSON answers of any nesting: what the reader accepts can be copied and printed, which
// recurse once per level, without exhausting the stack. The input is repeated brackets
// around a fuzzed core, so that deep documents come up at once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/answer_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    static const vexa::AddressTemplates urls{vexa::DataConfig{}};
    const size_t depth = (static_cast<size_t>(data[0]) << 8 | data[1]) * 4;
    const char open = (data[2] & 1) != 0 ? '[' : '{';
    const std::string core(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string answer;
    for (size_t i = 0; i < depth; ++i) {
        answer += open == '[' ? "[" : "{\"k\":";
    }
    answer += core;
    answer.append(depth, open == '[' ? ']' : '}');
    const vexa::RequestResult result = vexa::parseAnswer(answer, vexa::data_type::kJson, 0, urls);
    if (const auto* document = std::get_if<nlohmann::json>(&result)) {
        const nlohmann::json copy = *document;
        (void)copy.dump();
    }
    return 0;
}
