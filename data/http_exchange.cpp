#include "data/http_exchange.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/services/url_transfer.h"

namespace vexa {

namespace {

// The longest validator kept; a longer one is not sent back.
constexpr size_t kMaxValidatorBytes = 512;

// A header value that can go back into a request line as it is.
bool isPlainValue(std::string_view value) {
    return !value.empty() && value.size() <= kMaxValidatorBytes &&
           std::all_of(value.begin(), value.end(),
                       [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// Takes the validators out of the answer's header lines; each new status line (a redirect,
// an interim answer) starts over.
void collectValidator(std::string_view line, HttpOutcome& outcome) {
    if (line.starts_with("HTTP/")) {
        outcome.etag.clear();
        outcome.lastModified.clear();
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (!isPlainValue(value)) {
        return;
    }
    if (name == "etag") {
        outcome.etag = std::string(value);
    } else if (name == "last-modified") {
        outcome.lastModified = std::string(value);
    }
}

}  // namespace

HttpOutcome performExchange(const HttpExchange& exchange) {
    HttpOutcome outcome;
    UrlTransfer transfer;
    transfer.url = exchange.url;
    transfer.post = exchange.post;
    transfer.body = exchange.body;
    transfer.timeoutSeconds = exchange.timeoutSeconds;
    transfer.maxAnswerBytes = exchange.maxAnswerBytes;
    transfer.acceptEncoding = "deflate";
    // The service's fixed header set; curl adds Host and, for POST, Content-Length. The empty
    // "Content-Type:" and "Expect:" entries take out the ones curl would add on its own.
    transfer.headers = {
        "If-Modified-Since: " + (isPlainValue(exchange.ifModifiedSince)
                                     ? exchange.ifModifiedSince
                                     : std::string("Wed, 15 Nov 1995 04:58:08 GMT")),
        "Version: HTTP/1.1",
        "Accept: */*",
        "Accept-Charset: GB2312,utf-8",
        "Connection: keep-alive",
        "Content-Type:",
        "Expect:"};
    if (isPlainValue(exchange.ifNoneMatch)) {
        transfer.headers.push_back("If-None-Match: " + exchange.ifNoneMatch);
    }
    transfer.onHeaderLine = [&outcome](std::string_view line) { collectValidator(line, outcome); };

    UrlTransferResult result = performUrlTransfer(transfer);
    outcome.status = result.status;
    outcome.unreached = result.unreached;
    outcome.error = std::move(result.error);
    outcome.transportOk = result.ok();
    outcome.answer = std::move(result.body);
    return outcome;
}

}  // namespace vexa
