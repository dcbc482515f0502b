// The receiver side of a portal request. Both calls come on the main queue of the request's
// owner (data/request_owner.h), only while the owner is attached.
#pragma once

#include <chrono>
#include <string>

#include "data/request_result.h"

namespace vexa {

class AsyncRequestDelegate {
public:
    virtual ~AsyncRequestDelegate() = default;
    virtual void requestComplete(const RequestResult& result, int context) = 0;
    virtual void requestError(const std::string& error, int context) = 0;
    // The portal could not be reached, and this is what it answered to the same request at
    // `fetchedAt` (data/offline_answers.h). Taken as any answer unless the receiver says
    // otherwise.
    virtual void requestCompleteFromCache(const RequestResult& result,
                                          std::chrono::system_clock::time_point /*fetchedAt*/,
                                          int context) {
        requestComplete(result, context);
    }
};

}  // namespace vexa
