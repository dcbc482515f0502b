// One call of the microblog API: the exchange runs on a thread of its own and every message
// to the receiver arrives on the main thread, in the order response, raw data, then the
// parsed answer or the failure.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/services/main_queue.h"
#include "social/plumo_error.h"
#include "social/plumo_params.h"

namespace vexa {

class VexaPlumoRequest;

// Every message is optional.
class VexaPlumoRequestDelegate {
public:
    virtual ~VexaPlumoRequestDelegate() = default;
    virtual void didReceiveResponse(VexaPlumoRequest& /*request*/, long /*statusCode*/) {}
    virtual void didReceiveRawData(VexaPlumoRequest& /*request*/, const std::string& /*data*/) {}
    // `request` is null when no request was made (the credentials were not valid).
    virtual void didFailWithError(VexaPlumoRequest* /*request*/, const PlumoError& /*error*/) {}
    virtual void didFinishLoadingWithResult(VexaPlumoRequest& /*request*/,
                                            const nlohmann::json& /*result*/) {}
};

class VexaPlumoRequest : public std::enable_shared_from_this<VexaPlumoRequest> {
public:
    using EndHandler = std::function<void(VexaPlumoRequest&)>;

    // The receiver is not owned: it must outlive the request or disconnect it first.
    static std::shared_ptr<VexaPlumoRequest> requestWithURL(std::string url, std::string httpMethod,
                                                            PlumoParams params,
                                                            VexaPlumoRequestDelegate* delegate,
                                                            MainQueue& mainQueue,
                                                            std::string caFile = {});
    ~VexaPlumoRequest();
    VexaPlumoRequest(const VexaPlumoRequest&) = delete;
    VexaPlumoRequest& operator=(const VexaPlumoRequest&) = delete;

    // Main thread. Starts the exchange; a request connects once.
    void connect();
    // Main thread. Stops the exchange; the receiver hears nothing more.
    void disconnect();
    // Main thread. Called once when the request ends either way, after the receiver.
    void setEndHandler(EndHandler handler) { endHandler_ = std::move(handler); }

    const std::string& url() const { return url_; }
    const std::string& httpMethod() const { return httpMethod_; }
    const PlumoParams& params() const { return params_; }

    // The answer read as JSON: a parse failure is error 200 with the parser's message; an
    // empty answer is the raw (empty) text.
    static nlohmann::json parseAnswer(const std::string& data, std::optional<PlumoError>& error);

private:
    struct Outcome;

    VexaPlumoRequest(std::string url, std::string httpMethod, PlumoParams params,
                     VexaPlumoRequestDelegate* delegate, MainQueue& mainQueue, std::string caFile);
    void deliver(const Outcome& outcome);

    // Set at creation, then read by the main thread only.
    const std::string url_;
    const std::string httpMethod_;
    const PlumoParams params_;
    const std::string caFile_;
    MainQueue& mainQueue_;

    // Owned by the main thread.
    VexaPlumoRequestDelegate* delegate_;
    EndHandler endHandler_;
    bool connected_ = false;

    std::atomic<bool> cancelled_{false};  // atomic: set on the main thread, read by the exchange
    std::thread exchange_;                // started and joined by the owner's thread
};

}  // namespace vexa
