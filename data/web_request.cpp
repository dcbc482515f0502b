/*
 * Holds a queued request's address, receiver, key, timeout and keep flag. main() turns the address
 * into an HTTP exchange, performs it either directly or through the answer cache, and reports one
 * outcome to the receiver under the registry key. Without a receiver it reports nothing. Comment
 * submissions and feedback become POSTs, and every other address is fetched unchanged as a GET.
 */
#include "data/web_request.h"

#include "data/offline_answers.h"
#include "data/portal_configuration.h"

namespace vexa {

namespace {

// Returns what follows the last '?': "a?x=1?y=2" gives "y=2", and an address without '?' gives an
// empty body.
std::string AfterLastQuestionMark(const std::string& url) {
    const size_t at = url.rfind('?');
    return at == std::string::npos ? std::string() : url.substr(at + 1);
}

}  // namespace

void WebRequest::queue(std::string url, WebRequestReceiver* delegate, int registryKey,
                       int timeoutSeconds, bool keepAnswer) {
    requestUrl = std::move(url);
    requestDelegate = delegate;
    context = registryKey;
    timeout = timeoutSeconds;
    keep = keepAnswer;
}

HttpExchange WebRequest::exchangeFor(const std::string& url, int timeoutSeconds,
                                     const AddressTemplates& urls) {
    HttpExchange exchange;
    // Any value below 1 falls back to the default: 0 or -5 both become 30 seconds.
    exchange.timeoutSeconds = timeoutSeconds >= 1 ? timeoutSeconds : kDefaultTimeoutSeconds;
    const std::string submit = urls.getCommentSubmitAddress();
    // The submit prefix is tested first, so an address that starts with both prefixes is posted to
    // the submit address.
    if (url.starts_with(submit)) {
        // The bare submit address is used as the URL, so the query text travels only in the body.
        exchange.url = submit;
        exchange.post = true;
        exchange.body = AfterLastQuestionMark(url);
    } else if (url.starts_with(urls.getFeedbackPrefix())) {
        exchange.url = urls.getFeedbackPageAddress();
        exchange.post = true;
        exchange.body = AfterLastQuestionMark(url);
    } else {
        exchange.url = url;
    }
    return exchange;
}

void WebRequest::main() const {
    // Without a receiver there is no one to report to, and the request ends silently.
    if (requestDelegate == nullptr) {
        return;
    }
    if (requestUrl.empty()) {
        requestDelegate->requestError(kRequestWithoutAddress, context);
        return;
    }
    const HttpExchange exchange = exchangeFor(requestUrl, timeout, *portalAddresses());
    // Submissions are never answered from the cache: only what was asked for is kept.
    const std::shared_ptr<AnswerCache> cache = keep && !exchange.post ? answerCache() : nullptr;
    if (cache == nullptr) {
        report(performExchange(exchange));
        return;
    }
    KeptExchange kept = performKeptExchange(exchange, *cache);
    // A set keptFrom means the cached answer stood in for an unreachable portal. Otherwise the
    // fresh outcome, success or failure, is reported as usual.
    if (kept.keptFrom) {
        requestDelegate->requestCompleteFromCache(std::move(kept.outcome.answer), *kept.keptFrom,
                                                  context);
    } else {
        report(std::move(kept.outcome));
    }
}

void WebRequest::report(HttpOutcome outcome) const {
    // The HTTP status plays no part here; only a transport failure counts as an error.
    if (outcome.transportOk) {
        requestDelegate->requestComplete(std::move(outcome.answer), context);
    } else {
        requestDelegate->requestError(outcome.error, context);
    }
}

}  // namespace vexa
