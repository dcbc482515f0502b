#include "social/plumo_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vexa {

namespace {

struct Collected {
    std::string body;
    bool tooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
};

size_t collectBody(char* data, size_t size, size_t count, void* context) {
    auto* collected = static_cast<Collected*>(context);
    size_t bytes = size * count;
    if (collected->body.size() + bytes > kPlumoMaxAnswerBytes) {
        collected->tooLarge = true;
        return 0;
    }
    collected->body.append(data, bytes);
    return bytes;
}

int checkCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Collected*>(context)->cancelled->load() ? 1 : 0;
}

PlumoError transportError(int code, std::string description) {
    return PlumoError{kPlumoTransportErrorDomain, code, std::move(description),
                      nlohmann::json::object()};
}

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

PlumoTransferResult performPlumoTransfer(const PlumoTransferRequest& request,
                                         const std::atomic<bool>& cancelled) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    PlumoTransferResult result;
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) {
        result.error = transportError(CURLE_FAILED_INIT, "could not create a transfer");
        return result;
    }
    Collected collected;
    collected.cancelled = &cancelled;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kPlumoTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &collected);

    curl_slist* headerList = curl_slist_append(nullptr, "Expect:");
    if (!request.contentType.empty()) {
        headerList =
            curl_slist_append(headerList, ("Content-Type: " + request.contentType).c_str());
    }
    std::unique_ptr<curl_slist, HeaderListCleanup> headers(headerList);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = curl_easy_perform(handle);
    if (collected.tooLarge) {
        result.error =
            transportError(CURLE_WRITE_ERROR, "the answer is larger than " +
                                                  std::to_string(kPlumoMaxAnswerBytes) + " bytes");
        return result;
    }
    if (code != CURLE_OK) {
        std::string description = curl_easy_strerror(code);
        if (errorText[0] != '\0') {
            description += ": ";
            description += errorText;
        }
        result.error = transportError(code, std::move(description));
        return result;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.statusCode);
    result.body = std::move(collected.body);
    return result;
}

}  // namespace vexa
