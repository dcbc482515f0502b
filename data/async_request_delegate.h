// The receiver side of a portal request. Both calls come on the main queue of the request's
// owner (data/request_owner.h), only while the owner is attached.
#pragma once

#include <string>

#include "data/request_result.h"

namespace vexa {

class AsyncRequestDelegate {
public:
    virtual ~AsyncRequestDelegate() = default;
    virtual void requestComplete(const RequestResult& result, int context) = 0;
    virtual void requestError(const std::string& error, int context) = 0;
};

}  // namespace vexa
