// Addresses the client is sent to: redirects of the authorize page and single sign-on
// returns, which anyone on the machine can forge.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/services/loop_main_queue.h"
#include "social/plumo_url.h"
#include "social/redirect_examination.h"
#include "social/vexa_plumo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string address(reinterpret_cast<const char*>(data), size);
    vexa::examineRedirect(address, "http://127.0.0.1:8080/", "https://blog.example", "5f2a");
    vexa::getParamValueFromUrl(address, "code");

    vexa::LoopMainQueue queue;
    vexa::VexaPlumo plumo(vexa::MicroblogConfig{}, nullptr, queue);
    plumo.setSystemUrlOpener([](const std::string&) { return true; });
    plumo.logIn();
    plumo.handleOpenURL(plumo.ssoCallbackScheme() + address);
    return 0;
}
