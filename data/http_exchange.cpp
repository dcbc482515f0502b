#include "data/http_exchange.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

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
    for (const char* line :
         {"If-Modified-Since: Wed, 15 Nov 1995 04:58:08 GMT", "Version: HTTP/1.1", "Accept: */*",
          "Accept-Charset: GB2312,utf-8", "Connection: keep-alive", "Content-Type:", "Expect:"}) {
        raw = curl_slist_append(raw, line);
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
        outcome.answer.clear();
        outcome.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        return outcome;
    }
    outcome.transportOk = true;
    return outcome;
}

}  // namespace vexa
