// One HTTP exchange through libcurl, waited for on the calling thread. Every request of the
// client goes through it, so they share one set of rules: only HTTP and HTTPS, also after at
// most five redirects; the peer's certificate and name verified; no signals; bounded in time
// and in the size of the answer; stopped early when the caller asks.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct UrlTransfer {
    std::string url;
    bool post = false;
    std::string body;  // sent as it is with POST
    // Header lines sent after the ones curl writes itself; "Name:" with no value takes out
    // one that curl would add.
    std::vector<std::string> headers;
    std::string acceptEncoding;  // the encodings asked for and decoded; empty: none asked
    std::string caFile;          // empty: the system's certificate authorities
    long timeoutSeconds = 30;
    size_t maxAnswerBytes = 32u << 20;
    // Read while the exchange runs; when it becomes true the exchange ends as failed.
    const std::atomic<bool>* cancelled = nullptr;
    // Each header line of the answers as it arrives, without its line end: the status lines
    // of redirects and interim answers too, so that a new status line can start over.
    std::function<void(std::string_view line)> onHeaderLine;
};

struct UrlTransferResult {
    // curl's code (CURLcode) of what failed; 0 when the exchange ran to its end, whatever
    // the status the server answered.
    int failure = 0;
    long status = 0;    // the last answer's, also after a failure once one came
    std::string body;   // empty after a failure
    std::string error;  // what failed, for people; empty without a failure
    // No connection was made: the name did not resolve or the connection was refused.
    bool unreached = false;
    bool tooLarge = false;  // the answer went past maxAnswerBytes

    bool ok() const { return failure == 0; }
};

UrlTransferResult performUrlTransfer(const UrlTransfer& transfer);

}  // namespace vexa
