// The image facade: downloads pictures on queues of their own, apart from the data requests,
// and hands the raw bytes to the receiver. Instances are named; all images of the client use
// the unnamed one.
#pragma once

#include <memory>
#include <string>

#include "data/async_request_delegate.h"
#include "data/request_facade.h"

namespace vexa {

class WebImageApi : public RequestFacade {
public:
    // The instance registered under `name`, created on first use; it lives for the whole
    // process.
    static WebImageApi& getInstance(const std::string& name = "");
    ~WebImageApi() override;

    static void downloadImage(const std::string& url,
                              std::shared_ptr<AsyncRequestDelegate> delegate, int context);
    static void downloadImage(const std::string& url, const std::string& type,
                              std::shared_ptr<AsyncRequestDelegate> delegate, int context);

    int makeRequestContext(const std::string& url, std::shared_ptr<AsyncRequestDelegate> delegate,
                           int context);
    void queue(const std::string& url, int registryKey);

    static void cancelAll();
    static void cancelAll(const std::string& name);

protected:
    // The bytes as they came, as a std::vector<uint8_t>.
    void deliver(const std::string& answer, const RequestContext& record) override;

private:
    WebImageApi() = default;
};

}  // namespace vexa
