// What WebApi and WebImageApi share: the registry of outstanding requests under random keys,
// the queue of at most four exchanges at once, and the hand-over of each answer, read on the
// worker thread, to the owner of its request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "data/operation_queue.h"
#include "data/request_context.h"
#include "data/request_owner.h"
#include "data/web_request.h"

namespace vexa {

class RequestFacade : public WebRequestReceiver {
public:
    static constexpr size_t kMaxConcurrentExchanges = 4;

    RequestFacade(const RequestFacade&) = delete;
    RequestFacade& operator=(const RequestFacade&) = delete;

    // Forgets one outstanding request: an exchange still waiting is not started, the answer
    // of a running one reaches nobody. Unknown keys are ignored. Owners call this.
    void cancelRequest(int registryKey);

    // The worker side; an answer or error for a key that is not registered (cancelled in the
    // meantime) is dropped without any call.
    void requestComplete(std::string answer, int registryKey) override;
    void requestCompleteFromCache(std::string answer,
                                  std::chrono::system_clock::time_point fetchedAt,
                                  int registryKey) override;
    void requestError(const std::string& error, int registryKey) override;

    size_t outstandingRequests();
    // Waits until no request is outstanding (each answered, failed or cancelled), at most
    // `timeout`; whether none is. A record goes before its answer reaches the owner's queue.
    bool waitUntilNoneOutstanding(std::chrono::milliseconds timeout);
    // The exchanges running (at most four) and those queued behind them.
    OperationQueue::Load exchangeLoad() { return webRequestQueue.load(); }

protected:
    RequestFacade();
    ~RequestFacade() override;

    // Registers the record under a fresh random key that no outstanding request has, and
    // tells its owner.
    int registerRequest(RequestContext record);
    // Queues the exchange; a request without an address fails at once with a delivered
    // error, as nothing could ever answer it.
    void queueExchange(std::string url, int registryKey, int timeout);
    // Derived facades call this first in their destructor, so no worker delivers into a
    // half-destroyed facade.
    void shutdownQueue();

    // Reads the answer on the worker thread, no lock held; none when the request's data type
    // delivers nothing.
    virtual std::optional<RequestResult> read(const std::string& answer,
                                              const RequestContext& record) = 0;
    // Whether the answer is kept for when the portal cannot be reached (and given from
    // there then). Called under the registry's lock: it only looks at the record.
    virtual bool keepsAnswer(const RequestContext& record) const = 0;

private:
    bool isRegistered(int registryKey);
    // Reads the answer and hands it to the request's owner; `keptFrom` when it was kept.
    void deliver(const std::string& answer, int registryKey,
                 std::optional<std::chrono::system_clock::time_point> keptFrom);

    // Removes the record under `registryKey`, if it is still there; answers it (empty when not).
    std::unordered_map<std::string, RequestContext>::node_type takeRecord(int registryKey);

    std::mutex dataLock;
    std::unordered_map<std::string, RequestContext> contextMapping;  // guarded by dataLock
    std::condition_variable recordsGone;  // signalled under dataLock as records leave
    OperationQueue webRequestQueue{kMaxConcurrentExchanges};
};

}  // namespace vexa
