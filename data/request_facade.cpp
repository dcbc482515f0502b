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
            contextMapping.emplace(std::move(text), std::move(record));
            return key;
        }
    }
}

void RequestFacade::queueExchange(std::string url, int registryKey, int timeout) {
    WebRequest request;
    request.queue(std::move(url), this, registryKey, timeout);
    webRequestQueue.addOperation([request] { request.main(); });
}

void RequestFacade::cancelAllDownloading() {
    std::lock_guard lock(dataLock);
    webRequestQueue.cancelAllOperations();
    contextMapping.clear();
}

size_t RequestFacade::outstandingRequests() {
    std::lock_guard lock(dataLock);
    return contextMapping.size();
}

void RequestFacade::requestComplete(std::string answer, int registryKey) {
    std::lock_guard lock(dataLock);
    // Taken out before the receiver runs: a receiver may cancel everything or start new
    // requests from inside its delivery.
    auto node = contextMapping.extract(std::to_string(registryKey));
    if (node.empty()) {
        return;
    }
    if (node.mapped().getDelegate()) {
        deliver(answer, node.mapped());
    }
}

void RequestFacade::requestError(const std::string& error, int registryKey) {
    std::lock_guard lock(dataLock);
    auto node = contextMapping.extract(std::to_string(registryKey));
    if (node.empty()) {
        return;
    }
    if (const auto& receiver = node.mapped().getDelegate()) {
        receiver->requestError(error, node.mapped().getContext());
    }
}

}  // namespace vexa
