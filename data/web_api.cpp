/*
 * Implements the data facade. Each request is registered with its data type, channel type and the
 * owner's link, then queued by address under the returned key. When an answer arrives, read parses
 * it by the recorded data type against the portal addresses in force at that moment. keepsAnswer
 * then filters which read answers are kept.
 */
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
                               RequestOwner* owner, int context) {
    // owner->link() is read only when an owner is given; a null owner yields a record with a null
    // link.
    RequestContext record(url, dataType, context, owner ? owner->link() : nullptr);
    record.setChannelType(channelType);
    return registerRequest(std::move(record));
}

int WebApi::makeRequestContext(const std::string& url, int dataType, RequestOwner* owner,
                               int context) {
    // The channel type defaults to channel_type::kHome.
    return makeRequestContext(url, dataType, channel_type::kHome, owner, context);
}

void WebApi::queue(const std::string& url, int registryKey) {
    // Same as the three-argument form with a timeout of 0.
    queueExchange(url, registryKey, 0);
}

void WebApi::queue(const std::string& url, int registryKey, int timeout) {
    queueExchange(url, registryKey, timeout);
}

void WebApi::send(const EndpointRequest& request, RequestOwner* owner, int context, int timeout) {
    // The key returned by registering is what the exchange is queued under, so registering has to
    // come first.
    const int key =
        makeRequestContext(request.url, request.dataType, request.channelType, owner, context);
    queue(request.url, key, timeout);
}

void WebApi::cancelAll(RequestOwner& owner) {
    // Static: it always acts on the shared instance, through the owner's link.
    owner.link()->cancelAll(getInstance());
}

std::optional<RequestResult> WebApi::read(const std::string& answer, const RequestContext& record) {
    // Data types that deliver no result produce no record. The addresses are fetched per answer,
    // so a configuration change applies to answers still in flight.
    if (!deliversResult(record.getDataType())) {
        return std::nullopt;
    }
    const auto urls = portalAddresses();
    return parseAnswer(answer, record.getDataType(), record.getChannelType(), *urls);
}

bool WebApi::keepsAnswer(const RequestContext& record) const {
    using namespace data_type;
    // Any type not listed falls back to deliversResult, so a type that delivers nothing is never
    // kept.
    switch (record.getDataType()) {
        case kText:
        case kJson:
        case kPlayList:
        case kCommentReturn:
        case kLiveM3u8:
            return false;
        default:
            return deliversResult(record.getDataType());
    }
}

}  // namespace vexa
