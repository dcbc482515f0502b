/*
 * Reads a configuration text as a boolean, and decides from the reachability status whether
 * downloads may use the network now.
 */
#include "downloads/download_network_rule.h"

#include "store/setting.h"

namespace vexa {

bool configBoolValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    // Only blanks, a sign and zeros, or nothing at all, read as false: "  -007" stops at '7' and
    // is true, while "000" reaches the end.
    if (i == text.size()) {
        return false;
    }
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool checkNetwork(const Reachability& reachability) {
    switch (reachability.currentReachabilityStatus()) {
        case NetworkStatus::NotReachable:
            return false;
        case NetworkStatus::ReachableViaWiFi:
            return true;
        case NetworkStatus::ReachableViaWWAN:
            // A missing setting reads as "1", which is true, so cellular is refused unless the
            // setting reads false.
            return !configBoolValue(Setting::getConfig(kNetworkConfigName, "1"));
    }
    return false;
}

}  // namespace vexa
