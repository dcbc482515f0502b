/*
 * Keeps outstanding requests in a map keyed by the decimal text of a random int, and runs their
 * exchanges on a queue of at most four. A request is registered, then queued; the worker's answer
 * or error takes the record out of the map before the record is read and handed to its owner.
 * Cancelling removes the record, so a queued exchange is skipped and a late answer finds nothing.
 */
#include "data/request_facade.h"

#include <random>

namespace vexa {

RequestFacade::RequestFacade() = default;

RequestFacade::~RequestFacade() {
    // Stopping the queue first keeps queued closures, which capture this, from running against a
    // destroyed facade.
    shutdownQueue();
}

void RequestFacade::shutdownQueue() {
    webRequestQueue.shutdown();
}

int RequestFacade::registerRequest(RequestContext record) {
    // One generator per thread, seeded once, so registrations on different threads do not share
    // generator state.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(dataLock);
    while (true) {
        const int key = static_cast<int>(generator());
        std::string text = std::to_string(key);
        // A key that is already outstanding is redrawn, so no two live requests share a key; the
        // key may be negative.
        if (contextMapping.find(text) == contextMapping.end()) {
            if (const auto& owner = record.getOwner()) {
                // The owner's lock is taken while dataLock is held; this keeps the lock order
                // facade first, then link.
                owner->added(*this, key, record.getContext());
            }
            contextMapping.emplace(std::move(text), std::move(record));
            return key;
        }
    }
}

void RequestFacade::queueExchange(std::string url, int registryKey, int timeout) {
    if (url.empty()) {
        requestError(kRequestWithoutAddress, registryKey);
        return;
    }
    bool keep = false;
    {
        std::lock_guard lock(dataLock);
        const auto record = contextMapping.find(std::to_string(registryKey));
        // Looked up under the lock because the record may already have been cancelled; an unknown
        // key means the answer is not kept.
        keep = record != contextMapping.end() && keepsAnswer(record->second);
    }
    WebRequest request;
    request.queue(std::move(url), this, registryKey, timeout, keep);
    webRequestQueue.addOperation([this, request, registryKey] {
        // Cancelled while it waited: nobody wants the exchange any more.
        if (isRegistered(registryKey)) {
            // Checked again when the worker picks the exchange up, so a request cancelled while
            // waiting costs no exchange.
            request.main();
        }
    });
}

bool RequestFacade::isRegistered(int registryKey) {
    std::lock_guard lock(dataLock);
    return contextMapping.find(std::to_string(registryKey)) != contextMapping.end();
}

void RequestFacade::cancelRequest(int registryKey) {
    takeRecord(registryKey);
}

std::unordered_map<std::string, RequestContext>::node_type RequestFacade::takeRecord(
    int registryKey) {
    std::lock_guard lock(dataLock);
    auto node = contextMapping.extract(std::to_string(registryKey));
    if (!node.empty()) {
        // Waking the waiters only when a record actually left lets waitUntilNoneOutstanding
        // re-check emptiness.
        recordsGone.notify_all();
    }
    return node;
}

size_t RequestFacade::outstandingRequests() {
    std::lock_guard lock(dataLock);
    return contextMapping.size();
}

bool RequestFacade::waitUntilNoneOutstanding(std::chrono::milliseconds timeout) {
    std::unique_lock lock(dataLock);
    // The predicate is re-checked on each wakeup, so a wakeup with records still present keeps
    // waiting until the timeout.
    return recordsGone.wait_for(lock, timeout, [this] { return contextMapping.empty(); });
}

void RequestFacade::requestComplete(std::string answer, int registryKey) {
    deliver(answer, registryKey, std::nullopt);
}

void RequestFacade::requestCompleteFromCache(std::string answer,
                                             std::chrono::system_clock::time_point fetchedAt,
                                             int registryKey) {
    deliver(answer, registryKey, fetchedAt);
}

void RequestFacade::deliver(const std::string& answer, int registryKey,
                            std::optional<std::chrono::system_clock::time_point> keptFrom) {
    auto node = takeRecord(registryKey);
    // The record is removed either way; without an owner the answer is not even read.
    if (node.empty() || !node.mapped().getOwner()) {
        return;
    }
    const RequestContext& record = node.mapped();
    // read runs with no lock held, because takeRecord has already moved the record out of the map.
    if (std::optional<RequestResult> result = read(answer, record)) {
        record.getOwner()->handComplete(*this, registryKey, std::move(*result), keptFrom);
    } else {
        // No result to deliver: the owner drops its entry for this key so its outstanding count
        // falls.
        record.getOwner()->forget(*this, registryKey);
    }
}

void RequestFacade::requestError(const std::string& error, int registryKey) {
    // An error for a key that was cancelled meanwhile finds no record and is dropped.
    auto node = takeRecord(registryKey);
    if (!node.empty() && node.mapped().getOwner()) {
        node.mapped().getOwner()->handError(*this, registryKey, error);
    }
}

}  // namespace vexa
