// One queued exchange: performs the HTTP request on a worker thread and hands the answer, or
// the transport's error, to the facade that queued it together with the registry key.
#pragma once

#include <chrono>
#include <string>

#include "data/address_templates.h"
#include "data/http_exchange.h"

namespace vexa {

inline constexpr const char* kRequestWithoutAddress = "the request has no address";

class WebRequestReceiver {
public:
    virtual ~WebRequestReceiver() = default;
    // Whatever the HTTP status: the readers decide what an error page yields.
    virtual void requestComplete(std::string answer, int registryKey) = 0;
    // The portal could not be reached: the answer it gave for the same request at `fetchedAt`.
    virtual void requestCompleteFromCache(std::string answer,
                                          std::chrono::system_clock::time_point fetchedAt,
                                          int registryKey) = 0;
    virtual void requestError(const std::string& error, int registryKey) = 0;
};

class WebRequest {
public:
    static constexpr int kDefaultTimeoutSeconds = 30;

    // `timeout` in seconds; 0 (or less) means the default. With `keep`, a GET goes through
    // the process's answer cache when one is open (data/offline_answers.h).
    void queue(std::string url, WebRequestReceiver* delegate, int context, int timeout = 0,
               bool keep = false);

    // Performs the exchange and reports it; without an address it reports that. Once running
    // it does not look at cancellation: a cancelled request's answer is dropped by the
    // facade's registry instead.
    void main() const;

    // The comment submission and the feedback page are sent as POST with the text after the
    // address's last "?" as body; everything else as GET, unchanged.
    static HttpExchange exchangeFor(const std::string& url, int timeout,
                                    const AddressTemplates& urls);

private:
    // Hands the exchange's answer, or its failure, to the facade.
    void report(HttpOutcome outcome) const;

    std::string requestUrl;
    WebRequestReceiver* requestDelegate = nullptr;  // the facade; it outlives its queue
    int context = 0;                                // the registry key
    int timeout = 0;
    bool keep = false;  // the answer goes through the answer cache
};

}  // namespace vexa
