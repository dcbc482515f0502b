/*
 * Implements the HTTP/1.1 client used by CHttpEasy. Open resets the URL state, writes one GET per
 * attempt and reads the response head, looping over redirects and at most one Digest retry per
 * URL. Read takes the body by Content-Length, Content-Range, chunk framing or connection close,
 * and ReadDecoded feeds it through one zlib inflater. Request clears every fact of the last
 * response before each attempt, so Open, Seek and the retries all start from the same state.
 * Connections come from the connector or from the shared pool, and Read returns one to the pool
 * only when a non-chunked body was read to its end.
 */
#include "engine/net/http_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "engine/base/os_time.h"
#include "engine/base/status.h"
#include "engine/net/ascii_text.h"
#include "engine/net/http_connection_pool.h"
#include "engine/net/socket_transport.h"
#include "engine/net/tls_transport.h"

namespace {

// Digits only, at least one, no overflow.
std::optional<uint64_t> ParseDecimal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        // value * 10 + digit stays within UINT64_MAX exactly when value <= (UINT64_MAX - digit) /
        // 10; at value 1844674407370955161 the digit 5 is still taken and any larger digit is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Parses up to the first `until` and consumes the separator even when the digits are bad; with no
// separator the text is left as it was. For "5-9/100" and '-', it returns 5 and leaves "9/100".
std::optional<uint64_t> TakeDecimal(std::string_view* text, char until) {
    const size_t end = text->find(until);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const auto value = ParseDecimal(text->substr(0, end));
    text->remove_prefix(end + 1);
    return value;
}

// A request line or header built from a URL must stay one line.
bool HasControlBytes(std::string_view text) {
    // CR and LF are below 32, so text holding them would add lines of its own to the request head.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

std::string_view PartOrEmpty(const std::optional<std::string>& part) {
    return part ? std::string_view(*part) : std::string_view();
}

// Only these four codes are followed; 308 and any other 3xx reply is taken as the final response.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307;
}

// The three-digit status that starts at `at`, or -1.
int ParseStatus(std::string_view line, size_t at) {
    // Needs exactly three digits followed by a space or the end of the line: "HTTP/1.1 200 OK"
    // read at 9 gives 200, and "HTTP/1.1 2000" gives -1.
    if (line.size() < at + 3) {
        return -1;
    }
    int status = 0;
    for (size_t i = at; i < at + 3; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return -1;
        }
        status = status * 10 + (line[i] - '0');
    }
    if (line.size() > at + 3 && line[at + 3] != ' ') {
        return -1;
    }
    return status;
}

}  // namespace

const char* HttpErrorText(HttpError error) {
    switch (error) {
        case HttpError::kNone:
            return "no error";
        case HttpError::kAddress:
            return "not an address that can be requested";
        case HttpError::kConnect:
            return "no connection to the server (unknown host, refused, or its certificate "
                   "is not trusted)";
        case HttpError::kTimedOut:
            return "the server did not answer in time";
        case HttpError::kStatus:
            return "the server answered with an error status";
        case HttpError::kAuthentication:
            return "the server asks for credentials that were not given or not accepted";
        case HttpError::kRedirects:
            return "too many redirects";
        case HttpError::kProtocol:
            return "the server's answer is not usable HTTP";
        case HttpError::kInterrupted:
            return "interrupted";
    }
    // Placed after the switch, so a value outside the enumerators still gets a text.
    return "unknown";
}

std::unique_ptr<HttpTransport> ConnectHttp(const UrlParts& url, bool https,
                                           Interrupter* interrupter) {
    // A missing host becomes an empty name; a negative descriptor means the TCP connection failed,
    // and for https TlsConnect gets the descriptor together with the host name.
    const std::string host = url.host.value_or("");
    const int fd = ConnectTcp(host, url.port, interrupter);
    if (fd < 0) {
        return nullptr;
    }
    if (https) {
        return TlsConnect(fd, host, interrupter);
    }
    return std::make_unique<SocketTransport>(fd, interrupter);
}

// poolable_ is declared before connector_, so it tests the argument before that argument is moved
// into connector_.
HttpStream::HttpStream(Interrupter* interrupter, HttpConnector connector)
    : interrupter_(interrupter),
      poolable_(!connector),
      connector_(connector ? std::move(connector) : HttpConnector(ConnectHttp)) {}

std::string HttpStream::ServerKey() const {
    // Scheme, host and port together, so plain and TLS connections to one host never share a pool
    // entry.
    return std::string(https_ ? "https://" : "http://") + url_.host.value_or("") + ":" +
           std::to_string(url_.port);
}

void HttpStream::KeepConnection() {
    // A connection holding bytes past this body would hand them to the next response, so it is
    // dropped instead; in every case connection_ ends up empty.
    if (poolable_ && keep_alive_ && connection_ && !connection_->HasBuffered()) {
        HttpConnectionPool::Shared().Put(ServerKey(), std::move(connection_));
    }
    connection_.reset();
}

HttpStream::~HttpStream() {
    Release();
}

void HttpStream::Release() {
    CloseConnection();
    cookies_.reset();
    if (inflater_ready_) {
        inflateEnd(&inflater_);
        inflater_ready_ = false;
    }
    // shrink_to_fit gives back the inflate input buffer, which ReadDecoded allocates again when
    // needed.
    inflate_input_.clear();
    inflate_input_.shrink_to_fit();
}

bool HttpStream::Reset(std::string_view url) {
    CloseConnection();
    url_text_ = std::string(url);
    url_ = SplitUrl(url);
    https_ = url_.scheme && EqualsIgnoringCase(*url_.scheme, "https");
    // Each URL of a redirect chain starts with a fresh AuthState, so the Digest retry in Open can
    // happen once per URL.
    auth_ = AuthState{};
    seekable_ = true;
    // The User-Agent may come from a playlist, so it is outside input like the address.
    if (!url_.host || url_.host->empty() || HasControlBytes(url_text_) ||
        HasControlBytes(options_.user_agent)) {
        return false;
    }
    // A port of 0 takes the scheme's default: 443 for https, 80 otherwise.
    if (url_.port == 0) {
        url_.port = https_ ? 443 : 80;
    }
    if (!inflater_ready_) {
        // zlib reads window bits 47 as 15 plus 32, automatic detection of a gzip or zlib header,
        // so one inflater serves both encodings; it is initialized once and reset per request.
        if (inflateInit2(&inflater_, 47) != Z_OK) {
            return false;
        }
        inflater_ready_ = true;
    }
    return true;
}

int HttpStream::Open(std::string_view url, const HttpStreamOptions& options) {
    // options_ is set before Reset, which checks options_.user_agent; the cookie jar is new on
    // every Open, so cookies last only across its redirects and later seeks.
    options_ = options;
    cookies_ = options.use_cookies ? std::make_unique<CookieJar>() : nullptr;
    std::string next(url);
    int redirects = 0;
    for (;;) {
        if (!Reset(next)) {
            error_kind_ = HttpError::kAddress;
            break;
        }
        if (Request(options_.start_offset) < 0) {
            break;
        }
        // The retry needs user and password in the URL, a nonce from this 401 and a nonce_count
        // still at 0; the new request builds its Authorization from the challenge parsed out of
        // this response.
        if (status_ == 401 && url_.user && url_.password && auth_.nonce && auth_.nonce_count == 0) {
            CloseConnection();
            if (Request(options_.start_offset) < 0) {
                break;
            }
        }
        // A Location starting with "/" was already made absolute in HandleHeader; others must
        // start with http: or https: to be followed. A redirect with no or an empty Location falls
        // through and is returned as the response.
        if (IsRedirect(status_) && location_ && !location_->empty()) {
            if (redirects < options_.max_redirects &&
                (location_->starts_with("http:") || location_->starts_with("https:"))) {
                next = *location_;
                ++redirects;
                continue;
            }
            error_kind_ = HttpError::kRedirects;
            break;
        }
        // 416 and every other status that got past ReadResponseHead count as an opened response
        // here.
        if (status_ == 401 || unusable_server_) {
            error_kind_ = status_ == 401 ? HttpError::kAuthentication : HttpError::kProtocol;
            break;
        }
        return 0;
    }
    // error_kind_ survives Release, so GetError still names the cause.
    Release();
    return ENGINE_EGENERIC;
}

Credentials HttpStream::UrlCredentials() const {
    return {PartOrEmpty(url_.user), PartOrEmpty(url_.password)};
}

std::string HttpStream::RequestHead(uint64_t offset) {
    const std::string path = url_.path.value_or("/");
    std::string head = "GET " + path + " HTTP/1.1\r\nHost: " + *url_.host;
    if (url_.port != 80) {
        head += ":" + std::to_string(url_.port);
    }
    head += "\r\n";
    // For example offset 1000 writes "Range: bytes=1000-"; force_range writes "bytes=0-" from the
    // start.
    if (offset > 0 || options_.force_range) {
        head += "Range: bytes=" + std::to_string(offset) + "-\r\n";
        persist_ = true;
    }
    if (cookies_) {
        for (const std::string& content : cookies_->ContentsFor(*url_.host)) {
            head += "Cookie: " + content + "\r\n";
        }
    }
    if (url_.user || url_.password) {
        const Credentials credentials = UrlCredentials();
        const std::string value = BuildAuthorization(&auth_, credentials, "GET", path);
        if (!value.empty()) {
            head += "Authorization: " + value + "\r\n";
        }
    }
    // Accept-Encoding offers only the two codings ReadDecoded can undo.
    head +=
        "Accept: */*\r\nAccept-Language: zh-CN\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: " +
        options_.user_agent + "\r\nConnection: keep-alive\r\n\r\n";
    return head;
}

int HttpStream::Request(uint64_t offset) {
    // Every fact of the previous response is cleared first so that a Seek or a retry never mixes
    // two responses; position_ holds the asked offset until a Content-Range says otherwise.
    location_.reset();
    content_type_.reset();
    unusable_server_ = false;
    compressed_ = false;
    chunked_ = false;
    content_length_.reset();
    chunk_left_ = 0;
    has_length_ = false;
    has_size_ = false;
    persist_ = false;
    keep_alive_ = false;
    remaining_ = 0;
    size_ = 0;
    position_ = offset;
    end_of_body_ = false;
    error_ = false;
    failed_ = false;
    status_ = 0;
    owner_status_ = 0;
    seekable_ = true;
    inflate_done_ = false;
    decoded_ = 0;
    // inflateReset drops any half-inflated stream from the previous body.
    if (inflater_ready_) {
        inflateReset(&inflater_);
        inflater_.avail_in = 0;
    }

    CloseConnection();
    error_kind_ = HttpError::kNone;
    bool reused = false;
    // A pooled connection is tried first; with a connector given, each request connects anew.
    if (poolable_) {
        connection_ = HttpConnectionPool::Shared().Take(ServerKey());
        reused = connection_ != nullptr;
    }
    int result = 0;
    bool timed_out = false;
    for (;;) {
        if (connection_) {
            connection_->SetInterrupter(interrupter_);
        } else {
            auto transport = connector_(url_, https_, interrupter_);
            if (!transport) {
                error_kind_ =
                    interrupter_->IsInterrupted() ? HttpError::kInterrupted : HttpError::kConnect;
                return -1;
            }
            connection_ = std::make_unique<HttpConnection>(std::move(transport));
        }
        // The request and the whole response head together get one I/O time-out.
        const int io_timeout_ms = interrupter_->io_timeout_ms();
        // A negative I/O time-out writes deadline 0, no limit; the deadline is set back to 0 after
        // the head, so reads of the body do not inherit it.
        interrupter_->set_deadline_us(
            io_timeout_ms < 0 ? 0 : os_clock_us() + static_cast<uint64_t>(io_timeout_ms) * 1000);
        errno = 0;  // a transport that gives up waiting says ETIMEDOUT
        result =
            connection_->WriteAll(RequestHead(offset)) ? ReadResponseHead(offset) : ENGINE_EPROTO;
        timed_out = errno == ETIMEDOUT;
        interrupter_->set_deadline_us(0);
        // Retries only when a pooled connection failed before any status line was parsed and no
        // interrupt came; reused turns false, so this happens once.
        if (result < 0 && reused && status_ == 0 && !interrupter_->IsInterrupted()) {
            // A kept connection the server closed meanwhile: once more on a new one.
            CloseConnection();
            reused = false;
            continue;
        }
        break;
    }
    // Interruption wins over any other cause; 401 and 416 never count as error statuses, and the
    // rest is a time-out when the transport set ETIMEDOUT, else a protocol error.
    if (result < 0) {
        if (interrupter_->IsInterrupted()) {
            error_kind_ = HttpError::kInterrupted;
        } else if (status_ >= 400 && status_ != 401 && status_ != 416) {
            error_kind_ = HttpError::kStatus;
        } else {
            error_kind_ = timed_out ? HttpError::kTimedOut : HttpError::kProtocol;
        }
        CloseConnection();
    }
    return result;
}

int HttpStream::ReadStatusLine() {
    std::string line;
    if (connection_->ReadLine(&line, kMaxLineLength) != HttpConnection::LineResult::kLine) {
        return ENGINE_EPROTO;
    }
    if (line.starts_with("HTTP/1.")) {
        // A malformed status shows as 0 through owner_status_. Only HTTP/1.1 assumes keep-alive;
        // an ICY reply leaves owner_status_ at 0 and keep_alive_ false.
        status_ = ParseStatus(line, 9);
        owner_status_ = std::max(status_, 0);
        keep_alive_ = line.starts_with("HTTP/1.1");
    } else if (line.starts_with("ICY")) {
        status_ = ParseStatus(line, 4);
    } else {
        return ENGINE_EPROTO;
    }
    return status_ < 0 ? ENGINE_EPROTO : 0;
}

int HttpStream::ReadResponseHead(uint64_t offset) {
    if (ReadStatusLine() < 0) {
        return ENGINE_EPROTO;
    }
    // 401 keeps seekable_ because Open may still retry it with credentials; statuses 400 and above
    // other than 401 and 416 fail before any header is read.
    if (status_ != 206 && status_ != 401) {
        seekable_ = false;
    }
    if (status_ >= 400 && status_ != 401 && status_ != 416) {
        return ENGINE_EPROTO;
    }
    std::string line;
    // The empty line ends the head; the 201st header line, or any line without a colon, fails it.
    for (size_t count = 0;; ++count) {
        if (connection_->ReadLine(&line, kMaxLineLength) != HttpConnection::LineResult::kLine) {
            return ENGINE_EPROTO;
        }
        if (line.empty()) {
            break;
        }
        const size_t colon = line.find(':');
        if (count == kMaxHeaderLines || colon == std::string::npos) {
            return ENGINE_EPROTO;
        }
        std::string_view value(line);
        value.remove_prefix(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        if (!HandleHeader(std::string_view(line).substr(0, colon), value, offset)) {
            return ENGINE_EPROTO;
        }
    }
    // Applied after all headers, so the order of Content-Length and Transfer-Encoding does not
    // matter. Offset 500 with Content-Length 300 and no Content-Range gives size_ 800;
    // HandleHeader refused lengths whose sum with the offset would overflow.
    if (content_length_ && !chunked_) {
        remaining_ = *content_length_;
        has_length_ = true;
        if (offset + remaining_ > size_) {
            has_size_ = true;
            size_ = offset + remaining_;
        }
    }
    // A range answer with no body bytes to read gives up its connection at once.
    if (has_size_ && remaining_ == 0 && persist_) {
        CloseConnection();
    }
    return 0;
}

bool HttpStream::HandleHeader(std::string_view name, std::string_view value, uint64_t offset) {
    if (EqualsIgnoringCase(name, "Content-Length")) {
        const auto length = ParseDecimal(value);
        // A bad or overflowing length fails the whole head instead of being ignored.
        if (!length || *length > UINT64_MAX - offset) {
            return false;
        }
        content_length_ = length;
    } else if (EqualsIgnoringCase(name, "Content-Range")) {
        HandleContentRange(value);
    } else if (EqualsIgnoringCase(name, "Connection")) {
        if (StartsIgnoringCase(value, "close")) {
            persist_ = false;
            keep_alive_ = false;
        } else if (StartsIgnoringCase(value, "keep-alive")) {
            keep_alive_ = true;
        }
    } else if (EqualsIgnoringCase(name, "Location")) {
        // Only a Location beginning with "/" is joined to the current scheme, host and port; any
        // other form is kept as sent.
        location_ = value.starts_with("/") ? AbsoluteLocation(value) : std::string(value);
    } else if (EqualsIgnoringCase(name, "Content-Type")) {
        content_type_ = std::string(value);
    } else if (EqualsIgnoringCase(name, "Content-Encoding")) {
        // Any other coding, or none, leaves compressed_ false and ReadDecoded passes the raw body
        // through.
        compressed_ = EqualsIgnoringCase(value, "gzip") || EqualsIgnoringCase(value, "deflate");
    } else if (EqualsIgnoringCase(name, "Pragma")) {
        // Streaming servers of a protocol of their own answer a plain GET with this; what
        // follows is not the media itself.
        if (value == "features") {
            unusable_server_ = true;
        }
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
        chunked_ = StartsIgnoringCase(value, "chunked");
    } else if (EqualsIgnoringCase(name, "Set-Cookie")) {
        if (cookies_) {
            cookies_->Add(value, *url_.host);
        }
    } else if (EqualsIgnoringCase(name, "WWW-Authenticate")) {
        ParseAuthChallenge(&auth_, value);
    } else if (EqualsIgnoringCase(name, "Authentication-Info")) {
        const Credentials credentials = UrlCredentials();
        // The one header whose check can fail the head.
        return CheckAuthenticationInfo(&auth_, value, credentials, url_.path.value_or("/"));
    }
    return true;
}

// "bytes START-END/TOTAL" or "bytes START-END/*"; anything else says nothing usable.
void HttpStream::HandleContentRange(std::string_view value) {
    if (!value.starts_with("bytes ")) {
        return;
    }
    value.remove_prefix(6);
    const auto start = TakeDecimal(&value, '-');
    const auto end = TakeDecimal(&value, '/');
    // An end of UINT64_MAX is refused so that end + 1 below cannot wrap.
    if (!start || !end || *end < *start || *end == UINT64_MAX) {
        return;
    }
    const std::optional<uint64_t> total = value == "*" ? std::nullopt : ParseDecimal(value);
    if (value != "*" && !total) {
        return;
    }
    position_ = *start;
    remaining_ = *end + 1 - *start;
    has_length_ = true;
    // A total not above the end is not believed; within one response size_ only grows.
    const uint64_t candidate = total && *total > *end ? *total : *end + 1;
    if (candidate > size_) {
        has_size_ = true;
        size_ = candidate;
    }
}

std::string HttpStream::AbsoluteLocation(std::string_view value) const {
    const int default_port = https_ ? 443 : 80;
    std::string out = https_ ? "https://" : "http://";
    out += *url_.host;
    // The port appears only when it differs from the scheme's default.
    if (url_.port != default_port) {
        out += ":" + std::to_string(url_.port);
    }
    out += value;
    return out;
}

int HttpStream::Fail() {
    // failed_ makes every later Read and ReadDecoded return -1; error_ is what has_error reports.
    CloseConnection();
    end_of_body_ = true;
    error_ = true;
    failed_ = true;
    return -1;
}

int HttpStream::FailRead() {
    // Only a time-out changes the cause; other read failures keep the error_kind_ the open or seek
    // left.
    if (errno == ETIMEDOUT) {
        error_kind_ = HttpError::kTimedOut;
    }
    return Fail();
}

// 1 with the size in chunk_left_, 0 for the last chunk, -1 for a line that is not a
// hexadecimal size (optionally followed by an extension after ";").
int HttpStream::ReadChunkSize() {
    std::string line;
    if (connection_->ReadLine(&line, kMaxLineLength) != HttpConnection::LineResult::kLine) {
        return -1;
    }
    int64_t size = 0;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        const int digit = HexDigitValue(line[i]);
        if (digit < 0) {
            break;
        }
        // size <= INT64_MAX >> 4 keeps size * 16 + 15 within INT64_MAX. "1a;name=x" gives 26 and
        // returns 1; "0" is the last chunk.
        if (size > (INT64_MAX >> 4)) {
            return -1;
        }
        size = size * 16 + digit;
    }
    if (i == 0) {
        return -1;
    }
    // Spaces or tabs may sit between the size and ";"; anything else after the digits is refused.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    if (i < line.size() && line[i] != ';') {
        return -1;
    }
    chunk_left_ = size;
    return size > 0 ? 1 : 0;
}

int HttpStream::Read(void* buffer, size_t length) {
    if (failed_) {
        return -1;
    }
    if (end_of_body_) {
        return 0;
    }
    if (!connection_) {
        end_of_body_ = true;
        return 0;
    }
    // Capped at INT_MAX so the count fits the int result.
    size_t want = std::min(length, size_t{INT_MAX});
    // The known size and the announced length both bound the read, so bytes beyond this body are
    // not read.
    if (has_size_ || (has_length_ && !chunked_)) {
        if (has_size_) {
            want = static_cast<size_t>(
                std::min<uint64_t>(want, size_ > position_ ? size_ - position_ : 0));
        }
        if (has_length_) {
            want = static_cast<size_t>(std::min<uint64_t>(want, remaining_));
        }
    }
    if (chunked_) {
        // Below 0 only after broken framing, since the last chunk also sets end_of_body_ and
        // returns earlier.
        if (chunk_left_ < 0) {
            return Fail();
        }
        if (chunk_left_ == 0) {
            errno = 0;
            const int next = ReadChunkSize();
            if (next < 0) {
                return FailRead();
            }
            if (next == 0) {
                end_of_body_ = true;
                chunk_left_ = -1;
                return 0;
            }
        }
        want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), chunk_left_));
    }
    if (want == 0) {
        end_of_body_ = true;
        return 0;
    }
    errno = 0;  // a transport that gives up waiting says ETIMEDOUT
    const ssize_t got = connection_->ReadSome(buffer, want);
    if (got <= 0) {
        // A body that ends before the length the server announced was cut, not finished.
        const bool short_of_length = has_length_ && remaining_ > 0;
        // With no chunks and no length still owed, a closed connection is how the body ends.
        if (got == 0 && !chunked_ && !short_of_length) {
            CloseConnection();
            end_of_body_ = true;
            return 0;
        }
        return FailRead();
    }
    if (chunked_) {
        chunk_left_ -= got;
        std::string line;
        // After a chunk's last byte, the CRLF closing it must follow as an empty line.
        if (chunk_left_ == 0 &&
            (connection_->ReadLine(&line, kMaxLineLength) != HttpConnection::LineResult::kLine ||
             !line.empty())) {
            // The chunk's bytes are good; the broken framing after them fails the next read.
            chunk_left_ = -1;
        }
    }
    position_ += static_cast<uint64_t>(got);
    if (has_length_) {
        // min keeps remaining_ from wrapping when a chunked read went past a Content-Range length.
        remaining_ -= std::min(static_cast<uint64_t>(got), remaining_);
        // A plain body read to its end hands the connection to KeepConnection for reuse by the
        // next request to that server.
        if (remaining_ == 0 && !chunked_) {
            KeepConnection();
        }
    }
    return static_cast<int>(got);
}

int HttpStream::ReadDecoded(void* buffer, size_t length) {
    if (!compressed_) {
        return Read(buffer, length);
    }
    if (failed_) {
        return -1;
    }
    if (inflate_done_ || length == 0) {
        return 0;
    }
    // Allocated on first use and kept until Release.
    if (inflate_input_.empty()) {
        inflate_input_.resize(kInflateInputSize);
    }
    const auto out_length = static_cast<uInt>(std::min(length, size_t{INT_MAX}));
    for (;;) {
        // Input left from an earlier call is inflated before more raw body is read.
        if (inflater_.avail_in == 0) {
            const int got = Read(inflate_input_.data(), inflate_input_.size());
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                // The encoded body ended before the compressed stream did.
                return Fail();
            }
            inflater_.next_in = inflate_input_.data();
            inflater_.avail_in = static_cast<uInt>(got);
        }
        inflater_.next_out = static_cast<Bytef*>(buffer);
        inflater_.avail_out = out_length;
        const int result = inflate(&inflater_, Z_SYNC_FLUSH);
        const int produced = static_cast<int>(out_length - inflater_.avail_out);
        decoded_ += static_cast<uint64_t>(produced);
        // decoded_ counts every inflated byte of this body, so a body past max_decoded_size fails
        // even when spread over many calls.
        if (decoded_ > options_.max_decoded_size) {
            return Fail();
        }
        if (result == Z_STREAM_END) {
            inflate_done_ = true;
            // Later calls return 0 through inflate_done_; end_of_body_ is set now only if this
            // call produced nothing.
            end_of_body_ = produced == 0;
            return produced;
        }
        // Z_BUF_ERROR with input left means inflate made no progress; with none left it only wants
        // more input, and the loop reads again.
        if ((result != Z_OK && result != Z_BUF_ERROR) ||
            (result == Z_BUF_ERROR && inflater_.avail_in > 0)) {
            return Fail();
        }
        if (produced > 0) {
            return produced;
        }
    }
}

int HttpStream::Seek(uint64_t offset) {
    // The old body's connection is dropped, not pooled, since its bytes were not all read.
    CloseConnection();
    // When the server answers with the range asked for, reading the last byte brings position_ to
    // size_, so the next Read reports the end with the facts of a real reply.
    if (has_size_ && offset >= size_) {
        if (Request(size_ - 1) < 0) {
            end_of_body_ = true;
            return ENGINE_EGENERIC;
        }
        unsigned char last;
        Read(&last, 1);
        end_of_body_ = false;
        return 0;
    }
    if (Request(offset) < 0) {
        end_of_body_ = true;
        return ENGINE_EGENERIC;
    }
    return 0;
}
