// Whether downloads may use the network now: the internet must be reachable, and a
// cellular-only connection counts only while the configuration "NetworkConfig" (downloads
// on Wi-Fi only, "1" unless changed) reads as false.
#pragma once

#include <string_view>

#include "platform/services/reachability.h"

namespace vexa {

inline constexpr const char* kNetworkConfigName = "NetworkConfig";

bool checkNetwork(const Reachability& reachability);

// A configuration text read as a boolean the way the client always did: blanks, a sign and
// zeros are skipped, then "Y", "y", "T", "t" or a digit 1-9 means true; anything else false.
bool configBoolValue(std::string_view text);

}  // namespace vexa
