#include "data/web_api.h"

#include "data/answer_parsing.h"
#include "data/portal_configuration.h"

namespace vexa {

WebApi& WebApi::getInstance() {
    // Never destroyed: worker threads may still deliver while the process exits.
    static WebApi* const instance = new WebApi();
    return *instance;
}

WebApi::~WebApi() {
    shutdownQueue();
}

int WebApi::makeRequestContext(const std::string& url, int dataType, int channelType,
                               DelegatePtr delegate, int context) {
    RequestContext record(url, dataType, context, std::move(delegate));
    record.setChannelType(channelType);
    return registerRequest(std::move(record));
}

int WebApi::makeRequestContext(const std::string& url, int dataType, DelegatePtr delegate,
                               int context) {
    return makeRequestContext(url, dataType, channel_type::kHome, std::move(delegate), context);
}

void WebApi::queue(const std::string& url, int registryKey) {
    queueExchange(url, registryKey, 0);
}

void WebApi::queue(const std::string& url, int registryKey, int timeout) {
    queueExchange(url, registryKey, timeout);
}

void WebApi::send(const EndpointRequest& request, DelegatePtr delegate, int context, int timeout) {
    if (request.url.empty()) {
        return;
    }
    const int key = makeRequestContext(request.url, request.dataType, request.channelType,
                                       std::move(delegate), context);
    queue(request.url, key, timeout);
}

void WebApi::cancelAll() {
    getInstance().cancelAllDownloading();
}

void WebApi::deliver(const std::string& answer, const RequestContext& record) {
    if (!deliversResult(record.getDataType())) {
        return;
    }
    const auto urls = portalAddresses();
    const RequestResult result =
        parseAnswer(answer, record.getDataType(), record.getChannelType(), *urls);
    record.getDelegate()->requestComplete(result, record.getContext());
}

}  // namespace vexa
