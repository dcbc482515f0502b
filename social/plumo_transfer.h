// One HTTP exchange with the microblog service through libcurl: HTTPS with the peer's
// certificate and host verified, bounded in time and in the size of the answer.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "social/plumo_error.h"

namespace vexa {

struct PlumoTransferRequest {
    std::string url;
    std::string method;  // "GET" or "POST"
    std::string body;    // sent with POST
    std::string contentType;
    std::string caFile;  // empty: the system's certificate authorities
};

struct PlumoTransferResult {
    std::optional<PlumoError> error;  // set when the exchange failed; nothing else is then
    long statusCode = 0;
    std::string body;
};

inline constexpr long kPlumoTimeoutSeconds = 180;
inline constexpr size_t kPlumoMaxAnswerBytes = 4 << 20;

// Blocks until the exchange ends, fails, times out or `cancelled` becomes true.
PlumoTransferResult performPlumoTransfer(const PlumoTransferRequest& request,
                                         const std::atomic<bool>& cancelled);

}  // namespace vexa
