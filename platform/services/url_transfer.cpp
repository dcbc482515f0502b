/*
 * Runs one HTTP or HTTPS request with libcurl on the calling thread and gathers its answer. An
 * Exchange ties the request to the body being collected, and the body, header and progress
 * callbacks all receive it as context. After the transfer, the result is sorted into one of three
 * outcomes: too large, failed with a libcurl code, or done with the body.
 */
#include "platform/services/url_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vexa {
namespace {

constexpr long kMaxRedirects = 5;

struct Exchange {
    const UrlTransfer* transfer;
    std::string body;
    // Set only by collectBody, so an answer that was too long can be told apart from other write
    // errors.
    bool tooLarge = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* context) {
    auto* exchange = static_cast<Exchange*>(context);
    const size_t bytes = size * count;
    // The limit applies to the collected total. With a limit of 100, 60 bytes held and a 50-byte
    // chunk, the whole chunk is refused rather than cut.
    if (exchange->body.size() + bytes > exchange->transfer->maxAnswerBytes) {
        exchange->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    exchange->body.append(data, bytes);
    return bytes;
}

size_t collectHeader(char* data, size_t size, size_t count, void* context) {
    const auto* transfer = static_cast<const Exchange*>(context)->transfer;
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    // Strips the line end, so the handler sees the bare line; the blank line that ends the headers
    // arrives empty.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    transfer->onHeaderLine(line);
    return bytes;
}

int checkCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const std::atomic<bool>* cancelled = static_cast<const Exchange*>(context)->transfer->cancelled;
    // A nonzero return makes curl abort the transfer.
    return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

std::string amountText(size_t bytes) {
    constexpr size_t kMiB = size_t{1} << 20;
    // Whole mebibytes are printed as such: 5242880 gives "5 MiB", while 5000000 gives "5000000
    // bytes".
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                             : std::to_string(bytes) + " bytes";
}

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

UrlTransferResult performUrlTransfer(const UrlTransfer& transfer) {
    static std::once_flag globalInit;
    // Runs once for the whole process, on whichever thread transfers first.
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    UrlTransferResult result;
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) {
        result.failure = CURLE_FAILED_INIT;
        result.error = "could not create a transfer";
        return result;
    }
    CURL* handle = curl.get();
    Exchange exchange{&transfer, {}};
    // Zeroed, so an empty first byte means curl gave no detail.
    char errorText[CURL_ERROR_SIZE] = {};

    curl_slist* headerList = nullptr;
    for (const std::string& line : transfer.headers) {
        headerList = curl_slist_append(headerList, line.c_str());
    }
    std::unique_ptr<curl_slist, HeaderListCleanup> headers(headerList);

    curl_easy_setopt(handle, CURLOPT_URL, transfer.url.c_str());
    // Addresses come from answers too: only HTTP(S), also after redirects.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!transfer.caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, transfer.caFile.c_str());
    }
    // Worker threads: a timeout must not come as a signal.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, transfer.timeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (!transfer.acceptEncoding.empty()) {
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, transfer.acceptEncoding.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    if (transfer.onHeaderLine) {
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &collectHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    }
    if (transfer.cancelled != nullptr) {
        // Progress callbacks are off unless a cancel flag is given.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    }
    if (transfer.post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // curl reads the body from transfer.body when the request is sent, so the body must stay
        // unchanged until perform returns.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, transfer.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer.body.size()));
    }

    const CURLcode code = curl_easy_perform(handle);
    // Read even after a failure; it stays 0 when no answer arrived.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    // Checked before the code, because the refusal surfaces as a plain write error.
    if (exchange.tooLarge) {
        result.failure = CURLE_WRITE_ERROR;
        result.tooLarge = true;
        result.error = "the answer is larger than " + amountText(transfer.maxAnswerBytes);
        return result;
    }
    if (code != CURLE_OK) {
        result.failure = code;
        // Only a failure to resolve or to connect counts as unreached; timeouts and TLS errors do
        // not.
        result.unreached = code == CURLE_COULDNT_RESOLVE_HOST ||
                           code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
        result.error = curl_easy_strerror(code);
        if (errorText[0] != '\0') {
            result.error += std::string(": ") + errorText;
        }
        return result;
    }
    // Only a complete success hands over the body.
    result.body = std::move(exchange.body);
    return result;
}

}  // namespace vexa
