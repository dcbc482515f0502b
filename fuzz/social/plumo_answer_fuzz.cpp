// Answers of the microblog service: the JSON reader with its depth and error handling, and
// the service's error dictionary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "social/plumo_error.h"
#include "social/vexa_plumo_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string answer(reinterpret_cast<const char*>(data), size);
    std::optional<vexa::PlumoError> error;
    nlohmann::json parsed = vexa::VexaPlumoRequest::parseAnswer(answer, error);
    if (error) {
        error->info.dump();
    } else if (parsed.is_object()) {
        vexa::plumoErrorFromServiceInfo(parsed).info.dump();
    }
    return 0;
}
