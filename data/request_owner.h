// Who a portal request is made for. A screen, a resolver or a command holds one owner and
// makes its requests on the owner's behalf; the owner's receiver gets every answer and
// failure on the owner's main queue. The owner cancels its own requests, one context or all,
// and nobody else's; once it is detached (or destroyed) nothing more reaches its receiver,
// not even an answer that was already on its way to the main queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "data/async_request_delegate.h"
#include "data/request_result.h"
#include "platform/services/main_queue.h"

namespace vexa {

class RequestFacade;

// What the registry entries and the answers on their way hold of an owner; it outlives the
// owner, so a late answer finds it detached instead of freed.
class RequestOwnerLink : public std::enable_shared_from_this<RequestOwnerLink> {
public:
    RequestOwnerLink(MainQueue& mainQueue, AsyncRequestDelegate& receiver)
        : mainQueue_(mainQueue), receiver_(&receiver) {}

    // The facades' side, from any thread.
    void added(RequestFacade& facade, int registryKey, int context);
    // The request ends without a delivery (a data type nobody reads).
    void forget(RequestFacade& facade, int registryKey);
    // `keptFrom`: the answer was kept from then, the portal not reached.
    void handComplete(RequestFacade& facade, int registryKey, RequestResult result,
                      std::optional<std::chrono::system_clock::time_point> keptFrom = {});
    void handError(RequestFacade& facade, int registryKey, std::string error);

    // The owner's side.
    void cancel(int context);
    void cancelAll();
    void cancelAll(RequestFacade& facade);
    void detach();
    size_t outstanding();

private:
    using Key = std::pair<RequestFacade*, int>;
    using Call = std::function<void(AsyncRequestDelegate&, int context)>;

    // On the main thread: calls the receiver when the request is still the owner's.
    void deliverOnMain(const Key& key, const Call& call);
    // Takes the requests that `pick` selects out of outstanding_ and out of their facades.
    template <typename Pick>
    void cancelWhere(Pick pick);

    MainQueue& mainQueue_;  // fixed at creation
    std::mutex lock_;
    std::condition_variable deliveryEnded_;  // signalled under lock_ when a delivery returns
    AsyncRequestDelegate* receiver_;         // guarded by lock_; null once detached
    std::map<Key, int> outstanding_;         // guarded by lock_; the caller's context of each
    std::thread::id delivering_;             // guarded by lock_; the thread inside the receiver
};

class RequestOwner {
public:
    // Neither the queue nor the receiver is owned; both must outlive the owner. Once the
    // owner is detached nothing more is posted to the queue, so the queue may go next.
    RequestOwner(MainQueue& mainQueue, AsyncRequestDelegate& receiver)
        : link_(std::make_shared<RequestOwnerLink>(mainQueue, receiver)) {}
    // detach(): after the destructor no answer reaches the receiver.
    ~RequestOwner() { link_->detach(); }
    RequestOwner(const RequestOwner&) = delete;
    RequestOwner& operator=(const RequestOwner&) = delete;

    // Drops the outstanding requests made with this caller context; their exchanges are not
    // started if they are still waiting, and answers already under way are dropped.
    void cancel(int context) { link_->cancel(context); }
    // The same for all of this owner's requests.
    void cancelAll() { link_->cancelAll(); }
    // cancelAll, and the receiver is never called again. Called from another thread while
    // the receiver runs on the main thread, it waits for that call to return.
    void detach() { link_->detach(); }
    size_t outstandingRequests() { return link_->outstanding(); }

    const std::shared_ptr<RequestOwnerLink>& link() const { return link_; }

private:
    const std::shared_ptr<RequestOwnerLink> link_;
};

}  // namespace vexa
