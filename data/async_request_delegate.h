// The receiver side of a portal request. Both calls come on a worker thread of the request
// queue, never on the main thread: a receiver that touches the screens moves that work to the
// main thread itself.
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
