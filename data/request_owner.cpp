#include "data/request_owner.h"

#include <vector>

#include "data/request_facade.h"

namespace vexa {

void RequestOwnerLink::added(RequestFacade& facade, int registryKey, int context) {
    std::lock_guard lock(lock_);
    outstanding_[{&facade, registryKey}] = context;
}

void RequestOwnerLink::forget(RequestFacade& facade, int registryKey) {
    std::lock_guard lock(lock_);
    outstanding_.erase({&facade, registryKey});
}

void RequestOwnerLink::handComplete(RequestFacade& facade, int registryKey, RequestResult result,
                                    std::optional<std::chrono::system_clock::time_point> keptFrom) {
    // Posted under lock_: once detach() has returned nothing more reaches the main queue,
    // which may then go before the answers still in flight.
    std::lock_guard lock(lock_);
    if (receiver_ == nullptr) {
        return;
    }
    mainQueue_.post([self = shared_from_this(), key = Key{&facade, registryKey},
                     result = std::move(result), keptFrom] {
        self->deliverOnMain(key, [&result, keptFrom](AsyncRequestDelegate& receiver, int context) {
            if (keptFrom) {
                receiver.requestCompleteFromCache(result, *keptFrom, context);
            } else {
                receiver.requestComplete(result, context);
            }
        });
    });
}

void RequestOwnerLink::handError(RequestFacade& facade, int registryKey, std::string error) {
    std::lock_guard lock(lock_);
    if (receiver_ == nullptr) {
        return;
    }
    mainQueue_.post(
        [self = shared_from_this(), key = Key{&facade, registryKey}, error = std::move(error)] {
            self->deliverOnMain(key, [&error](AsyncRequestDelegate& receiver, int context) {
                receiver.requestError(error, context);
            });
        });
}

void RequestOwnerLink::deliverOnMain(const Key& key, const Call& call) {
    std::unique_lock lock(lock_);
    const auto entry = outstanding_.find(key);
    // Cancelled or detached after the answer was posted: it is dropped here.
    if (entry == outstanding_.end() || receiver_ == nullptr) {
        return;
    }
    const int context = entry->second;
    outstanding_.erase(entry);
    AsyncRequestDelegate* receiver = receiver_;
    const std::thread::id outer = delivering_;
    delivering_ = std::this_thread::get_id();
    lock.unlock();
    // Not under lock_: the receiver may request again, cancel or detach from here.
    call(*receiver, context);
    lock.lock();
    delivering_ = outer;
    deliveryEnded_.notify_all();
}

template <typename Pick>
void RequestOwnerLink::cancelWhere(Pick pick) {
    std::vector<Key> cancelled;
    {
        std::lock_guard lock(lock_);
        for (auto it = outstanding_.begin(); it != outstanding_.end();) {
            if (pick(it->first, it->second)) {
                cancelled.push_back(it->first);
                it = outstanding_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The facades' locks are never taken under lock_: a facade calls into the link with its
    // own lock released, and this keeps the order one way.
    for (const auto& [facade, registryKey] : cancelled) {
        facade->cancelRequest(registryKey);
    }
}

void RequestOwnerLink::cancel(int context) {
    cancelWhere([context](const Key&, int requestContext) { return requestContext == context; });
}

void RequestOwnerLink::cancelAll() {
    cancelWhere([](const Key&, int) { return true; });
}

void RequestOwnerLink::cancelAll(RequestFacade& facade) {
    cancelWhere([&facade](const Key& key, int) { return key.first == &facade; });
}

void RequestOwnerLink::detach() {
    {
        std::unique_lock lock(lock_);
        receiver_ = nullptr;
        // A delivery on another thread still uses the receiver; one on this thread is the
        // caller itself, and waiting for it would never end.
        deliveryEnded_.wait(lock, [this] {
            return delivering_ == std::thread::id() || delivering_ == std::this_thread::get_id();
        });
    }
    cancelAll();
}

size_t RequestOwnerLink::outstanding() {
    std::lock_guard lock(lock_);
    return outstanding_.size();
}

}  // namespace vexa
