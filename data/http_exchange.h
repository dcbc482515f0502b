// One HTTP exchange with a portal service over libcurl, waited for on the calling thread.
#pragma once

#include <cstddef>
#include <string>

namespace vexa {

struct HttpExchange {
    std::string url;
    bool post = false;
    std::string body;  // sent as it is with POST; no content type is announced
    int timeoutSeconds = 30;
    size_t maxAnswerBytes = 32u << 20;
};

struct HttpOutcome {
    bool transportOk = false;
    long status = 0;     // whatever the service answered; not a failure at this level
    std::string answer;  // the body, decoded from deflate when the service compressed it
    std::string error;   // the transport's description of what failed
};

HttpOutcome performExchange(const HttpExchange& exchange);

}  // namespace vexa
