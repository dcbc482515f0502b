/*
 * Maps one microblog request onto the platform's URL transfer and its outcome back onto a
 * PlumoTransferResult, applying the fixed timeout and answer-size cap.
 */
#include "social/plumo_transfer.h"

#include "platform/services/url_transfer.h"

namespace vexa {

PlumoTransferResult performPlumoTransfer(const PlumoTransferRequest& request,
                                         const std::atomic<bool>& cancelled) {
    UrlTransfer transfer;
    transfer.url = request.url;
    // Any method other than "POST" is sent as a GET.
    transfer.post = request.method == "POST";
    transfer.body = request.body;
    transfer.caFile = request.caFile;
    transfer.timeoutSeconds = kPlumoTimeoutSeconds;
    transfer.maxAnswerBytes = kPlumoMaxAnswerBytes;
    transfer.cancelled = &cancelled;
    // libcurl treats an empty "Expect:" header as a request not to send "Expect: 100-continue"
    // with POST bodies.
    transfer.headers = {"Expect:"};
    if (!request.contentType.empty()) {
        transfer.headers.push_back("Content-Type: " + request.contentType);
    }

    UrlTransferResult outcome = performUrlTransfer(transfer);
    PlumoTransferResult result;
    // Only transport failures become errors; an answer with any HTTP status is returned as status
    // and body for the caller to judge.
    if (!outcome.ok()) {
        result.error = PlumoError{kPlumoTransportErrorDomain, outcome.failure,
                                  std::move(outcome.error), nlohmann::json::object()};
        return result;
    }
    result.statusCode = outcome.status;
    result.body = std::move(outcome.body);
    return result;
}

}  // namespace vexa
