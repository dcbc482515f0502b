// What WebApi and WebImageApi share: the registry of outstanding requests under random keys,
// the queue of at most four exchanges at once, and delivery on the worker thread under the
// registry's lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "data/operation_queue.h"
#include "data/request_context.h"
#include "data/web_request.h"

namespace vexa {

class RequestFacade : public WebRequestReceiver {
public:
    static constexpr size_t kMaxConcurrentExchanges = 4;

    RequestFacade(const RequestFacade&) = delete;
    RequestFacade& operator=(const RequestFacade&) = delete;

    // Drops the waiting exchanges and forgets every outstanding request: the answers of the
    // exchanges still running reach nobody. Waits for a delivery in progress to end.
    void cancelAllDownloading();

    // The worker side; an answer or error for a key that is not registered (cancelled in the
    // meantime) is dropped without any call.
    void requestComplete(std::string answer, int registryKey) override;
    void requestError(const std::string& error, int registryKey) override;

    size_t outstandingRequests();

protected:
    RequestFacade();
    ~RequestFacade() override;

    // Registers the record under a fresh random key that no outstanding request has.
    int registerRequest(RequestContext record);
    void queueExchange(std::string url, int registryKey, int timeout);
    // Derived facades call this first in their destructor, so no worker delivers into a
    // half-destroyed facade.
    void shutdownQueue();

    // Called with dataLock held and the record already out of the registry; only for
    // records with a receiver.
    virtual void deliver(const std::string& answer, const RequestContext& record) = 0;

private:
    std::recursive_mutex dataLock;  // taken again by receivers that request from a delivery
    std::unordered_map<std::string, RequestContext> contextMapping;  // guarded by dataLock
    OperationQueue webRequestQueue{kMaxConcurrentExchanges};
};

}  // namespace vexa
