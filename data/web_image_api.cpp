#include "data/web_image_api.h"

#include <map>
#include <mutex>

namespace vexa {

WebImageApi& WebImageApi::getInstance(const std::string& name) {
    static std::mutex instancesLock;
    // Guarded by instancesLock; never destroyed, as workers may deliver while the process exits.
    static auto* const instances = new std::map<std::string, WebImageApi*>();
    std::lock_guard lock(instancesLock);
    auto& instance = (*instances)[name];
    if (instance == nullptr) {
        instance = new WebImageApi();
    }
    return *instance;
}

WebImageApi::~WebImageApi() {
    shutdownQueue();
}

void WebImageApi::downloadImage(const std::string& url,
                                std::shared_ptr<AsyncRequestDelegate> delegate, int context) {
    downloadImage(url, "", std::move(delegate), context);
}

void WebImageApi::downloadImage(const std::string& url, const std::string& type,
                                std::shared_ptr<AsyncRequestDelegate> delegate, int context) {
    if (url.empty()) {
        return;
    }
    WebImageApi& api = getInstance(type);
    const int key = api.makeRequestContext(url, std::move(delegate), context);
    api.queue(url, key);
}

int WebImageApi::makeRequestContext(const std::string& url,
                                    std::shared_ptr<AsyncRequestDelegate> delegate, int context) {
    return registerRequest(RequestContext(url, context, std::move(delegate)));
}

void WebImageApi::queue(const std::string& url, int registryKey) {
    queueExchange(url, registryKey, 0);
}

void WebImageApi::cancelAll() {
    getInstance().cancelAllDownloading();
}

void WebImageApi::cancelAll(const std::string& name) {
    getInstance(name).cancelAllDownloading();
}

void WebImageApi::deliver(const std::string& answer, const RequestContext& record) {
    record.getDelegate()->requestComplete(std::vector<uint8_t>(answer.begin(), answer.end()),
                                          record.getContext());
}

}  // namespace vexa
