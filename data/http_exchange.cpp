#include "data/http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

namespace vexa {

namespace {

struct AnswerSink {
    std::string* answer;
    size_t limit;
    bool overflowed = false;
};

size_t CollectAnswer(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<AnswerSink*>(user);
    const size_t bytes = size * count;
    if (sink->answer->size() + bytes > sink->limit) {
        sink->overflowed = true;
        return 0;  // makes curl stop with a write error
    }
    sink->answer->append(data, bytes);
    return bytes;
}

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
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
    auto* outcome = static_cast<HttpOutcome*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        outcome->etag.clear();
        outcome->lastModified.clear();
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return bytes;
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
        return bytes;
    }
    if (name == "etag") {
        outcome->etag = std::string(value);
    } else if (name == "last-modified") {
        outcome->lastModified = std::string(value);
    }
    return bytes;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpOutcome performExchange(const HttpExchange& exchange) {
    InitCurlOnce();
    HttpOutcome outcome;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        outcome.error = "The request could not be created.";
        return outcome;
    }
    CURL* h = curl.get();

    // The service's fixed header set; curl adds Host and, for POST, Content-Length. The empty
    // "Content-Type:" and "Expect:" entries take out the ones curl would add on its own.
    curl_slist* raw = nullptr;
    const std::string modifiedSince =
        "If-Modified-Since: " + (isPlainValue(exchange.ifModifiedSince)
                                     ? exchange.ifModifiedSince
                                     : std::string("Wed, 15 Nov 1995 04:58:08 GMT"));
    const std::string noneMatch = "If-None-Match: " + exchange.ifNoneMatch;
    for (const char* line :
         {modifiedSince.c_str(), "Version: HTTP/1.1", "Accept: */*", "Accept-Charset: GB2312,utf-8",
          "Connection: keep-alive", "Content-Type:", "Expect:"}) {
        raw = curl_slist_append(raw, line);
    }
    if (isPlainValue(exchange.ifNoneMatch)) {
        raw = curl_slist_append(raw, noneMatch.c_str());
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(raw);

    AnswerSink sink{&outcome.answer, exchange.maxAnswerBytes};
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, exchange.url.c_str());
    // Addresses come from the services' answers too: only HTTP(S), also after redirects.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "deflate");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(exchange.timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &outcome);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    if (exchange.post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, exchange.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(exchange.body.size()));
    }

    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    if (sink.overflowed) {
        outcome.answer.clear();
        outcome.error =
            "The answer is larger than " + std::to_string(exchange.maxAnswerBytes >> 20) + " MiB.";
        return outcome;
    }
    if (code != CURLE_OK) {
        outcome.unreached = code == CURLE_COULDNT_RESOLVE_HOST ||
                            code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
        outcome.answer.clear();
        outcome.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        return outcome;
    }
    outcome.transportOk = true;
    return outcome;
}

}  // namespace vexa
