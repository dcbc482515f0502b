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
    // The validators of an answer kept from before, asked back as If-None-Match and
    // If-Modified-Since (the latter in place of the fixed date); empty: not sent.
    std::string ifNoneMatch;
    std::string ifModifiedSince;
};

struct HttpOutcome {
    bool transportOk = false;
    long status = 0;     // whatever the service answered; not a failure at this level
    std::string answer;  // the body, decoded from deflate when the service compressed it
    std::string error;   // the transport's description of what failed
    // No connection was made: the name did not resolve or the connection was refused.
    bool unreached = false;
    // The final answer's validators, when it sent them and they are short plain text.
    std::string etag;
    std::string lastModified;
};

HttpOutcome performExchange(const HttpExchange& exchange);

}  // namespace vexa
