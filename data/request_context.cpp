/*
 * Constructs a request record; only the default constructor stamps requestTime_.
 */
#include "data/request_context.h"

namespace vexa {

RequestContext::RequestContext() : requestTime_(std::chrono::system_clock::now()) {}

// requestTime_ is left empty here, so getRequestTime gives none; the channel type starts at 12
// until setChannelType.
RequestContext::RequestContext(std::string url, int dataType, int context,
                               std::shared_ptr<RequestOwnerLink> owner)
    : context_(context),
      dataType_(dataType),
      owner_(std::move(owner)),
      requestUrl_(std::move(url)) {}

RequestContext::RequestContext(std::string url, int context,
                               std::shared_ptr<RequestOwnerLink> owner)
    : RequestContext(std::move(url), 0, context, std::move(owner)) {}

}  // namespace vexa
