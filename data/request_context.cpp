#include "data/request_context.h"

namespace vexa {

RequestContext::RequestContext() : requestTime_(std::chrono::system_clock::now()) {}

RequestContext::RequestContext(std::string url, int dataType, int context,
                               std::shared_ptr<AsyncRequestDelegate> delegate)
    : context_(context),
      dataType_(dataType),
      delegate_(std::move(delegate)),
      requestUrl_(std::move(url)) {}

RequestContext::RequestContext(std::string url, int context,
                               std::shared_ptr<AsyncRequestDelegate> delegate)
    : RequestContext(std::move(url), 0, context, std::move(delegate)) {}

}  // namespace vexa
