/*
 * Keeps one image facade per name in a process-wide map, each created on first request. Downloads
 * register a record holding the owner's link and queue the address; read returns the answer's
 * bytes unchanged. A name's requests, cancellations and deliveries all go through that name's
 * instance.
 */
#include "data/web_image_api.h"

#include <map>
#include <mutex>

namespace vexa {

WebImageApi& WebImageApi::getInstance(const std::string& name) {
    static std::mutex instancesLock;
    // Guarded by instancesLock; never destroyed, as workers may deliver while the process exits.
    static auto* const instances = new std::map<std::string, WebImageApi*>();
    std::lock_guard lock(instancesLock);
    // operator[] inserts a null entry for an unseen name, which the next lines fill.
    auto& instance = (*instances)[name];
    if (instance == nullptr) {
        instance = new WebImageApi();
    }
    return *instance;
}

WebImageApi::~WebImageApi() {
    shutdownQueue();
}

void WebImageApi::downloadImage(const std::string& url, RequestOwner& owner, int context) {
    // Goes to the unnamed instance, i.e. type "".
    downloadImage(url, "", owner, context);
}

void WebImageApi::downloadImage(const std::string& url, const std::string& type,
                                RequestOwner& owner, int context) {
    WebImageApi& api = getInstance(type);
    // type selects the instance, so cancelling these requests must pass the same name to
    // cancelAll.
    api.queue(url, api.makeRequestContext(url, owner, context));
}

int WebImageApi::makeRequestContext(const std::string& url, RequestOwner& owner, int context) {
    return registerRequest(RequestContext(url, context, owner.link()));
}

void WebImageApi::queue(const std::string& url, int registryKey) {
    queueExchange(url, registryKey, 0);
}

void WebImageApi::cancelAll(RequestOwner& owner) {
    cancelAll("", owner);
}

void WebImageApi::cancelAll(const std::string& name, RequestOwner& owner) {
    owner.link()->cancelAll(getInstance(name));
}

std::optional<RequestResult> WebImageApi::read(const std::string& answer, const RequestContext&) {
    // No parsing: each char of the answer is copied as one byte.
    return std::vector<uint8_t>(answer.begin(), answer.end());
}

}  // namespace vexa
