// The state of one open: the request it writes, the response head it reads, redirects and
// authentication retries, and the body reader (lengths, chunked coding, gzip and deflate).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/cookie_jar.h"
#include "engine/net/http_auth.h"
#include "engine/net/http_connection.h"
#include "engine/net/interrupter.h"
#include "engine/net/url_parts.h"

// Makes the connection for one request; null when none can be made. The default connects
// over TCP, and speaks TLS for "https".
using HttpConnector =
    std::function<std::unique_ptr<HttpTransport>(const UrlParts& url, bool https, Interrupter*)>;

std::unique_ptr<HttpTransport> ConnectHttp(const UrlParts& url, bool https,
                                           Interrupter* interrupter);

struct HttpStreamOptions {
    std::string user_agent;
    bool use_cookies = true;
    int max_redirects = 5;
    bool force_range = false;
    // Where the body is asked for from: a request with a Range header when above 0.
    uint64_t start_offset = 0;
    // A gzip or deflate body that inflates past this fails: a few kilobytes on the wire can
    // stand for gigabytes. Far above any playlist or segment that is sent compressed.
    uint64_t max_decoded_size = uint64_t{256} << 20;
};

// Why the last open or re-request failed, for messages that name the cause.
enum class HttpError {
    kNone,
    kAddress,   // not an address that can be requested
    kConnect,   // no connection: unknown host, refused, unreachable, or TLS refused
    kTimedOut,  // connected, but the server did not answer within the I/O time-out
    kStatus,    // an error status (status_code() says which)
    kAuthentication,
    kRedirects,  // too many redirects, or one to another kind of address
    kProtocol,   // an answer that is not HTTP, or not one this client can use
    kInterrupted,
};

// A few words for a message: "the server answered with an error status", ...
const char* HttpErrorText(HttpError error);

class HttpStream {
public:
    // A response head larger than this fails the request with ENGINE_EPROTO.
    static constexpr size_t kMaxLineLength = 16384;
    static constexpr size_t kMaxHeaderLines = 200;
    static constexpr size_t kInflateInputSize = 262144;

    // Without a connector: ConnectHttp, and connections a response left open are kept for
    // the next request to the same server (HttpConnectionPool).
    explicit HttpStream(Interrupter* interrupter, HttpConnector connector = {});
    ~HttpStream();
    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    // Follows redirects and one Digest retry. 0, or ENGINE_EGENERIC when the open failed
    // (everything is released then).
    int Open(std::string_view url, const HttpStreamOptions& options);
    // The raw body: a count, 0 at its end, -1 on error.
    int Read(void* buffer, size_t length);
    // The body with its Content-Encoding undone.
    int ReadDecoded(void* buffer, size_t length);
    // Re-requests from `offset` on the URL the open settled on. 0, or ENGINE_EGENERIC (the
    // next read then reports the end).
    int Seek(uint64_t offset);
    // Closes the connection and frees the jar and the inflater; the facts below stay.
    void Release();

    uint64_t size() const { return size_; }
    uint64_t position() const { return position_; }
    bool at_end() const { return end_of_body_; }
    bool has_error() const { return error_; }
    int status_code() const { return owner_status_; }
    // Why the last open or re-request failed, or kTimedOut when a read of the body waited out
    // the I/O time-out since.
    HttpError error() const { return error_kind_; }
    bool seekable() const { return seekable_; }
    const std::string& url() const { return url_text_; }
    const std::optional<std::string>& content_type() const { return content_type_; }
    bool compressed() const { return compressed_; }
    bool connected() const { return connection_ != nullptr; }

private:
    bool Reset(std::string_view url);
    int Request(uint64_t offset);
    Credentials UrlCredentials() const;
    std::string RequestHead(uint64_t offset);
    int ReadResponseHead(uint64_t offset);
    int ReadStatusLine();
    bool HandleHeader(std::string_view name, std::string_view value, uint64_t offset);
    void HandleContentRange(std::string_view value);
    std::string AbsoluteLocation(std::string_view value) const;
    int ReadChunkSize();
    int Fail();
    // Fail for a read of the body that ended with errno set by the transport.
    int FailRead();
    void CloseConnection() { connection_.reset(); }
    // The body was read to its end: the connection goes to the pool when it may serve again.
    void KeepConnection();
    std::string ServerKey() const;

    // Everything below is owned by the thread that opens and reads; Interrupt touches only
    // the interrupter.
    Interrupter* interrupter_;
    const bool poolable_;  // no connector was given
    HttpConnector connector_;
    HttpStreamOptions options_;
    std::unique_ptr<HttpConnection> connection_;
    std::unique_ptr<CookieJar> cookies_;
    std::string url_text_;
    UrlParts url_;
    bool https_ = false;
    AuthState auth_;

    // Facts of the last response.
    HttpError error_kind_ = HttpError::kNone;
    int status_ = 0;
    int owner_status_ = 0;  // 0 for ICY replies
    std::optional<std::string> location_, content_type_;
    bool unusable_server_ = false;  // "Pragma: features"
    bool compressed_ = false;
    bool chunked_ = false;
    // Applied once the head is read, and only to a body that is not chunked: with both, the
    // chunks frame the body and the length means nothing.
    std::optional<uint64_t> content_length_;
    int64_t chunk_left_ = 0;  // -1 after the last chunk
    uint64_t remaining_ = 0;
    bool has_length_ = false;
    bool has_size_ = false;
    bool seekable_ = true;
    bool persist_ = false;
    bool keep_alive_ = false;  // the server keeps the connection open after this response

    // The body reader.
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool end_of_body_ = false;
    bool error_ = false;
    bool failed_ = false;

    z_stream inflater_{};
    bool inflater_ready_ = false;
    bool inflate_done_ = false;
    uint64_t decoded_ = 0;  // bytes inflated from this body
    std::vector<unsigned char> inflate_input_;
};
