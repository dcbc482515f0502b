// The image facade: downloads pictures on queues of their own, apart from the data requests,
// and hands the raw bytes to the owner of the request. Instances are named; all images of
// the client use the unnamed one.
#pragma once

#include <string>

#include "data/request_facade.h"
#include "data/request_owner.h"

namespace vexa {

class WebImageApi : public RequestFacade {
public:
    // The instance registered under `name`, created on first use; it lives for the whole
    // process.
    static WebImageApi& getInstance(const std::string& name = "");
    ~WebImageApi() override;

    // An empty address fails at once with a delivered error.
    static void downloadImage(const std::string& url, RequestOwner& owner, int context);
    static void downloadImage(const std::string& url, const std::string& type, RequestOwner& owner,
                              int context);

    int makeRequestContext(const std::string& url, RequestOwner& owner, int context);
    void queue(const std::string& url, int registryKey);

    // Cancels the owner's image requests on the unnamed instance, or on the named one.
    static void cancelAll(RequestOwner& owner);
    static void cancelAll(const std::string& name, RequestOwner& owner);

protected:
    // The bytes as they came, as a std::vector<uint8_t>.
    std::optional<RequestResult> read(const std::string& answer,
                                      const RequestContext& record) override;
    // Every picture: thumbnails and avatars show offline as the lists around them do.
    bool keepsAnswer(const RequestContext&) const override { return true; }

private:
    WebImageApi() = default;
};

}  // namespace vexa
