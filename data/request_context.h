// The record kept for one outstanding request: whom the answer is for, with which of the
// owner's context values, and how the answer is to be read.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "data/request_owner.h"

namespace vexa {

class RequestContext {
public:
    // An empty record, stamped with its creation time.
    RequestContext();
    // A data request; no owner means nobody waits for the answer.
    RequestContext(std::string url, int dataType, int context,
                   std::shared_ptr<RequestOwnerLink> owner);
    // An image request (data type 0).
    RequestContext(std::string url, int context, std::shared_ptr<RequestOwnerLink> owner);

    int getContext() const { return context_; }
    int getDataType() const { return dataType_; }
    int getChannelType() const { return channelType_; }
    void setChannelType(int channelType) { channelType_ = channelType; }
    const std::shared_ptr<RequestOwnerLink>& getOwner() const { return owner_; }
    const std::string& getRequestUrl() const { return requestUrl_; }
    std::optional<std::chrono::system_clock::time_point> getRequestTime() const {
        return requestTime_;
    }

private:
    int context_ = 0;
    int dataType_ = 0;
    int channelType_ = 12;
    std::shared_ptr<RequestOwnerLink> owner_;
    std::string requestUrl_;
    std::optional<std::chrono::system_clock::time_point> requestTime_;
};

}  // namespace vexa
