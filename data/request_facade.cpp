#include "data/request_facade.h"

#include <random>

namespace vexa {

RequestFacade::RequestFacade() = default;

RequestFacade::~RequestFacade() {
    shutdownQueue();
}

void RequestFacade::shutdownQueue() {
    webRequestQueue.shutdown();
}

int RequestFacade::registerRequest(RequestContext record) {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(dataLock);
    while (true) {
        const int key = static_cast<int>(generator());
        std::string text = std::to_string(key);
        if (contextMapping.find(text) == contextMapping.end()) {
            if (const auto& owner = record.getOwner()) {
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
    WebRequest request;
    request.queue(std::move(url), this, registryKey, timeout);
    webRequestQueue.addOperation([this, request, registryKey] {
        // Cancelled while it waited: nobody wants the exchange any more.
        if (isRegistered(registryKey)) {
            request.main();
        }
    });
}

bool RequestFacade::isRegistered(int registryKey) {
    std::lock_guard lock(dataLock);
    return contextMapping.find(std::to_string(registryKey)) != contextMapping.end();
}

void RequestFacade::cancelRequest(int registryKey) {
    std::lock_guard lock(dataLock);
    contextMapping.erase(std::to_string(registryKey));
}

size_t RequestFacade::outstandingRequests() {
    std::lock_guard lock(dataLock);
    return contextMapping.size();
}

void RequestFacade::requestComplete(std::string answer, int registryKey) {
    std::unique_lock lock(dataLock);
    auto node = contextMapping.extract(std::to_string(registryKey));
    lock.unlock();
    if (node.empty() || !node.mapped().getOwner()) {
        return;
    }
    const RequestContext& record = node.mapped();
    if (std::optional<RequestResult> result = read(answer, record)) {
        record.getOwner()->handComplete(*this, registryKey, std::move(*result));
    } else {
        record.getOwner()->forget(*this, registryKey);
    }
}

void RequestFacade::requestError(const std::string& error, int registryKey) {
    std::unique_lock lock(dataLock);
    auto node = contextMapping.extract(std::to_string(registryKey));
    lock.unlock();
    if (!node.empty() && node.mapped().getOwner()) {
        node.mapped().getOwner()->handError(*this, registryKey, error);
    }
}

}  // namespace vexa
