/*
 * Runs one API call. connect builds the transfer (POST parameters in a multipart body, other
 * methods in the query), runs it on its own thread and posts the outcome to the main queue, where
 * deliver hands it to the receiver and then to the end handler. The posted task holds only a weak
 * pointer, so a request freed before delivery hears nothing; the destructor sets cancelled_ and
 * joins the thread. disconnect sets cancelled_ and drops the receiver and the handler, so deliver
 * stops at its first check.
 */
#include "social/vexa_plumo_request.h"

#include "social/plumo_multipart.h"
#include "social/plumo_transfer.h"
#include "social/plumo_url.h"

namespace vexa {

namespace {

// Deeper nesting than any answer of the service has; refusing it keeps the parser's
// recursion bounded.
constexpr int kMaxAnswerDepth = 64;

// Counts bracket depth outside strings; a backslash skips the next character, so an escaped quote
// does not end a string. [[1]] peaks at 2, while "[[[" inside quotes counts nothing.
bool nestsTooDeeply(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxAnswerDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

struct VexaPlumoRequest::Outcome {
    PlumoTransferResult transfer;
};

// Built only through shared_ptr, since connect takes weak_from_this and deliver takes
// shared_from_this.
std::shared_ptr<VexaPlumoRequest> VexaPlumoRequest::requestWithURL(
    std::string url, std::string httpMethod, PlumoParams params, VexaPlumoRequestDelegate* delegate,
    MainQueue& mainQueue, std::string caFile) {
    return std::shared_ptr<VexaPlumoRequest>(
        new VexaPlumoRequest(std::move(url), std::move(httpMethod), std::move(params), delegate,
                             mainQueue, std::move(caFile)));
}

VexaPlumoRequest::VexaPlumoRequest(std::string url, std::string httpMethod, PlumoParams params,
                                   VexaPlumoRequestDelegate* delegate, MainQueue& mainQueue,
                                   std::string caFile)
    : url_(std::move(url)),
      httpMethod_(std::move(httpMethod)),
      params_(std::move(params)),
      caFile_(std::move(caFile)),
      mainQueue_(mainQueue),
      delegate_(delegate) {}

VexaPlumoRequest::~VexaPlumoRequest() {
    cancelled_ = true;
    if (exchange_.joinable()) {
        exchange_.join();
    }
}

void VexaPlumoRequest::connect() {
    // A second connect is ignored, so exchange_ is never reassigned while it is joinable.
    if (connected_) {
        return;
    }
    connected_ = true;
    PlumoTransferRequest transfer;
    transfer.method = httpMethod_;
    transfer.caFile = caFile_;
    if (httpMethod_ == "POST") {
        // The parameters travel in the body only: the token, the code and the app secret
        // must not appear in addresses that servers and proxies log.
        transfer.url = url_;
        transfer.body = plumoMultipartBody(params_);
        transfer.contentType = plumoMultipartContentType();
    } else {
        transfer.url = serializeURL(url_, params_, httpMethod_);
    }
    std::weak_ptr<VexaPlumoRequest> weakSelf = weak_from_this();
    // The thread uses this only for cancelled_ and mainQueue_; the destructor joins it before the
    // members go.
    exchange_ = std::thread([this, weakSelf, transfer = std::move(transfer)] {
        auto outcome = std::make_shared<Outcome>();
        outcome->transfer = performPlumoTransfer(transfer, cancelled_);
        // The task holds just a weak pointer, so a request destroyed before the task runs gets
        // nothing delivered.
        mainQueue_.post([weakSelf, outcome] {
            if (auto self = weakSelf.lock()) {
                self->deliver(*outcome);
            }
        });
    });
}

void VexaPlumoRequest::disconnect() {
    cancelled_ = true;
    delegate_ = nullptr;
    endHandler_ = nullptr;
}

nlohmann::json VexaPlumoRequest::parseAnswer(const std::string& data,
                                             std::optional<PlumoError>& error) {
    // An empty answer is returned as an empty JSON string with no error, without being parsed.
    if (data.empty()) {
        return nlohmann::json(data);
    }
    // Checked before parsing, so over-deep input never reaches the recursive parser.
    if (nestsTooDeeply(data)) {
        error = makePlumoError(kPlumoErrorDataParse, "Data parse error");
        error->info = {{"error", "the answer nests deeper than " + std::to_string(kMaxAnswerDepth) +
                                     " levels"}};
        return nullptr;
    }
    try {
        return nlohmann::json::parse(data);
    } catch (const nlohmann::json::exception& parseFailure) {
        // The parser quotes what it last read, which may be any bytes; the message is kept
        // to ASCII so that it stays printable and serialisable.
        std::string message = parseFailure.what();
        for (char& c : message) {
            // Control characters and every byte from 0x80 up become '?'.
            if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) {
                c = '?';
            }
        }
        error = makePlumoError(kPlumoErrorDataParse, "Data parse error");
        error->info = {{"error", message}};
        return nullptr;
    }
}

void VexaPlumoRequest::deliver(const Outcome& outcome) {
    // A disconnected request delivers nothing, not even its end handler.
    if (cancelled_) {
        return;
    }
    // Held so that a receiver or end handler dropping the last other reference cannot free this
    // during delivery.
    auto keepAlive = shared_from_this();
    if (delegate_ != nullptr) {
        if (outcome.transfer.error) {
            delegate_->didFailWithError(this, *outcome.transfer.error);
        } else {
            delegate_->didReceiveResponse(*this, outcome.transfer.statusCode);
            // Checked again after each message, since a receiver may disconnect inside it.
            if (delegate_ != nullptr) {
                delegate_->didReceiveRawData(*this, outcome.transfer.body);
            }
            std::optional<PlumoError> parseError;
            nlohmann::json result = parseAnswer(outcome.transfer.body, parseError);
            if (delegate_ != nullptr) {
                if (parseError) {
                    delegate_->didFailWithError(this, *parseError);
                } else {
                    delegate_->didFinishLoadingWithResult(*this, result);
                }
            }
        }
    }
    // Moved out and cleared before the call, so the handler runs once even if it drops the request
    // or deliver is reached again.
    if (auto handler = std::move(endHandler_)) {
        endHandler_ = nullptr;
        handler(*this);
    }
}

}  // namespace vexa
