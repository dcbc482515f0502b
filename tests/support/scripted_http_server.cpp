#include "tests/support/scripted_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/log/error_text.h"

namespace vexa::test {
namespace {

// A client that sends more than this is broken or hostile; the connection is dropped.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
// After the last reply the server waits this long for the client to close, so the client
// reads the reply instead of a reset caused by unread request bytes.
constexpr std::chrono::milliseconds kLingerOnClose{2000};

using Clock = std::chrono::steady_clock;

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string WithCrlf(std::string_view headers) {
    std::string out(headers);
    if (!out.empty() && !out.ends_with("\r\n")) {
        out += "\r\n";
    }
    return out;
}

enum class Wait { kReady, kStopped, kTimedOut };

// What one connection needs from the server: the stop pipe every wait polls beside the socket.
class Socket {
public:
    Socket(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Waits for `events` on the socket until the deadline (none: forever) or the server stops.
    Wait WaitFor(short events, std::optional<Clock::time_point> deadline) const {
        for (;;) {
            int timeout_ms = -1;
            if (deadline) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
            }
            pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {fd_, events, 0}};
            int n = ::poll(fds, 2, timeout_ms);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 || fds[0].revents != 0) {
                return Wait::kStopped;
            }
            if (fds[1].revents != 0) {
                return Wait::kReady;
            }
            if (n == 0 && deadline && Clock::now() >= *deadline) {
                return Wait::kTimedOut;
            }
        }
    }

    // Sleeps until the deadline unless the server stops first; false when it stopped.
    bool Sleep(Clock::time_point deadline) const {
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return true;
            }
            pollfd stop = {stop_fd_, POLLIN, 0};
            int n = ::poll(&stop, 1, static_cast<int>(left.count()));
            if (n > 0) {
                return false;
            }
        }
    }

    // Appends what arrives to `buffer`; false on end of stream, error, stop or time-out.
    bool ReadSome(std::string& buffer, std::optional<Clock::time_point> deadline = {}) const {
        if (WaitFor(POLLIN, deadline) != Wait::kReady) {
            return false;
        }
        char chunk[kReadChunk];
        ssize_t n;
        do {
            n = ::recv(fd_, chunk, sizeof chunk, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    // Writes all of `bytes`; false when the client went away or the server stopped.
    bool WriteAll(std::string_view bytes) const {
        while (!bytes.empty()) {
            if (WaitFor(POLLOUT, std::nullopt) != Wait::kReady) {
                return false;
            }
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Sends FIN and drains what the client still sends until it closes, so that unread bytes
    // do not turn the close into a reset that would hide the reply from the client.
    void CloseGracefully() const {
        ::shutdown(fd_, SHUT_WR);
        const auto deadline = Clock::now() + kLingerOnClose;
        std::string discard;
        while (ReadSome(discard, deadline)) {
            discard.clear();
        }
    }

    // Blocks, dropping whatever the client sends, until the deadline (none: forever); false
    // when the client closed or the server stopped first.
    bool Idle(std::optional<Clock::time_point> deadline) const {
        std::string discard;
        for (;;) {
            switch (WaitFor(POLLIN, deadline)) {
                case Wait::kTimedOut:
                    return true;
                case Wait::kStopped:
                    return false;
                case Wait::kReady:
                    if (!ReadSome(discard, deadline)) {
                        return false;
                    }
                    discard.clear();
            }
        }
    }

private:
    int fd_;
    int stop_fd_;
};

// Finds the value of Content-Length or whether the body is chunked; nullopt for a malformed
// or oversized length.
struct BodyFraming {
    bool chunked = false;
    size_t length = 0;
};

std::optional<BodyFraming> FramingOf(const ReceivedRequest& request) {
    BodyFraming framing;
    if (Lower(request.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
        framing.chunked = true;
        return framing;
    }
    std::string length = request.Header("Content-Length");
    if (length.empty()) {
        return framing;
    }
    if (length.size() > 9 || length.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    framing.length = std::stoul(length);
    if (framing.length > kMaxBodyBytes) {
        return std::nullopt;
    }
    return framing;
}

// Reads bytes into `buffer` until it holds at least `n`; false when the client or server ends.
bool FillTo(const Socket& socket, std::string& buffer, size_t n) {
    while (buffer.size() < n) {
        if (!socket.ReadSome(buffer)) {
            return false;
        }
    }
    return true;
}

// Reads one CRLF-terminated line from `buffer` (filled from the socket); nullopt on end.
std::optional<std::string> ReadLine(const Socket& socket, std::string& buffer) {
    for (;;) {
        size_t end = buffer.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            return line;
        }
        if (buffer.size() > kMaxHeadBytes || !socket.ReadSome(buffer)) {
            return std::nullopt;
        }
    }
}

// Decodes a chunked body (extensions and trailers are read and dropped).
bool ReadChunkedBody(const Socket& socket, std::string& buffer, std::string& body) {
    for (;;) {
        auto size_line = ReadLine(socket, buffer);
        if (!size_line) {
            return false;
        }
        std::string_view hex = Trim(std::string_view(*size_line).substr(0, size_line->find(';')));
        if (hex.empty() || hex.size() > 8 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
            return false;
        }
        size_t size = std::stoul(std::string(hex), nullptr, 16);
        if (size == 0) {
            break;
        }
        if (body.size() + size > kMaxBodyBytes || !FillTo(socket, buffer, size + 2)) {
            return false;
        }
        body.append(buffer, 0, size);
        buffer.erase(0, size + 2);
    }
    for (;;) {
        auto trailer = ReadLine(socket, buffer);
        if (!trailer) {
            return false;
        }
        if (trailer->empty()) {
            return true;
        }
    }
}

// Reads the next request; `buffer` keeps bytes of a following pipelined request.
std::optional<ReceivedRequest> ReadRequest(const Socket& socket, std::string& buffer) {
    size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHeadBytes || !socket.ReadSome(buffer)) {
            return std::nullopt;
        }
    }
    if (head_end + 4 > kMaxHeadBytes) {
        return std::nullopt;
    }
    ReceivedRequest request;
    request.raw = buffer.substr(0, head_end + 4);
    buffer.erase(0, head_end + 4);

    std::string_view line(request.raw);
    line = line.substr(0, line.find("\r\n"));
    size_t first_space = line.find(' ');
    size_t second_space = line.find(' ', first_space + 1);
    if (first_space != std::string_view::npos) {
        request.method = line.substr(0, first_space);
        request.target = line.substr(first_space + 1, second_space - first_space - 1);
    }

    auto framing = FramingOf(request);
    if (!framing) {
        return std::nullopt;
    }
    // A client that asks leaves its body unsent until told to go on (libcurl waits a second).
    const bool body_expected = framing->chunked || framing->length > 0;
    if (body_expected && buffer.empty() && Lower(request.Header("Expect")) == "100-continue" &&
        !socket.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) {
        return std::nullopt;
    }
    if (framing->chunked) {
        if (!ReadChunkedBody(socket, buffer, request.body)) {
            return std::nullopt;
        }
    } else if (framing->length > 0) {
        if (!FillTo(socket, buffer, framing->length)) {
            return std::nullopt;
        }
        request.body = buffer.substr(0, framing->length);
        buffer.erase(0, framing->length);
    }
    return request;
}

ScriptedReply InternalError() {
    return ScriptedReply::Status(500, "Internal Server Error", {}, "no reply scripted\n");
}

}  // namespace

ScriptedReply ScriptedReply::Ok(std::string_view body, std::string_view content_type) {
    return Status(200, "OK", "Content-Type: " + std::string(content_type) + "\r\n", body);
}

ScriptedReply ScriptedReply::Status(int code, std::string_view reason,
                                    std::string_view extra_headers, std::string_view body) {
    ScriptedReply reply;
    reply.bytes = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) + "\r\n" +
                  WithCrlf(extra_headers) + "Content-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + std::string(body);
    return reply;
}

ScriptedReply ScriptedReply::KeepAliveOk(std::string_view body, std::string_view content_type) {
    ScriptedReply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                  std::string(body);
    reply.close_after = false;
    return reply;
}

std::string ReceivedRequest::Header(std::string_view name) const {
    auto values = Headers(name);
    return values.empty() ? std::string() : values.front();
}

std::vector<std::string> ReceivedRequest::Headers(std::string_view name) const {
    std::vector<std::string> values;
    const std::string wanted = Lower(name);
    std::string_view rest(raw);
    size_t first_end = rest.find("\r\n");
    rest = first_end == std::string_view::npos ? std::string_view() : rest.substr(first_end + 2);
    while (!rest.empty()) {
        size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == wanted) {
            values.emplace_back(Trim(line.substr(colon + 1)));
        }
    }
    return values;
}

struct ScriptedHttpServer::Impl {
    struct Connection {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    int listen_fd = -1;           // set up before the accept thread starts, then read only
    int stop_pipe[2] = {-1, -1};  // the read end becomes readable, for good, when the server stops
    uint16_t port = 0;            // set before the accept thread starts

    mutable std::mutex lock;
    mutable std::condition_variable request_arrived;  // signalled with `lock` when one is recorded
    std::deque<ScriptedReply> queue;                  // guarded by lock
    Handler handler;                                  // guarded by lock
    std::vector<ReceivedRequest> requests;            // guarded by lock
    size_t accepted = 0;                              // guarded by lock

    std::list<Connection> connections;  // owned by the accept thread until it is joined
    std::thread accept_thread;

    void AcceptLoop();
    void Serve(int fd);
    ScriptedReply NextReply(const ReceivedRequest& request);
    // Writes the reply as scripted; false when the connection must close afterwards.
    bool WriteReply(const Socket& socket, const ScriptedReply& reply) const;
    void ReapFinishedConnections();
};

void ScriptedHttpServer::Impl::AcceptLoop() {
    Socket listener(listen_fd, stop_pipe[0]);
    for (;;) {
        Wait wait = listener.WaitFor(POLLIN, std::nullopt);
        if (wait == Wait::kStopped) {
            break;
        }
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        {
            std::lock_guard guard(lock);
            ++accepted;
        }
        ReapFinishedConnections();
        Connection& connection = connections.emplace_back();
        connection.thread = std::thread([this, fd, &connection] {
            Serve(fd);
            connection.finished = true;
        });
    }
    for (Connection& connection : connections) {
        connection.thread.join();
    }
    connections.clear();
}

void ScriptedHttpServer::Impl::ReapFinishedConnections() {
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->finished) {
            it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

ScriptedReply ScriptedHttpServer::Impl::NextReply(const ReceivedRequest& request) {
    Handler current;
    {
        std::lock_guard guard(lock);
        requests.push_back(request);
        request_arrived.notify_all();
        if (!queue.empty()) {
            ScriptedReply reply = std::move(queue.front());
            queue.pop_front();
            return reply;
        }
        current = handler;
    }
    return current ? current(request) : InternalError();
}

void ScriptedHttpServer::Impl::Serve(int fd) {
    Socket socket(fd, stop_pipe[0]);
    std::string buffer;
    for (;;) {
        auto request = ReadRequest(socket, buffer);
        if (!request) {
            return;
        }
        ScriptedReply reply = NextReply(*request);
        if (!WriteReply(socket, reply)) {
            return;
        }
        if (reply.close_after) {
            socket.CloseGracefully();
            return;
        }
    }
}

bool ScriptedHttpServer::Impl::WriteReply(const Socket& socket, const ScriptedReply& reply) const {
    if (reply.delay_before.count() > 0 && !socket.Sleep(Clock::now() + reply.delay_before)) {
        return false;
    }
    const std::string_view bytes(reply.bytes);
    const size_t cut = std::min(reply.cut_after, bytes.size());
    const bool cuts = reply.cut_after < bytes.size();
    const bool stalls = reply.stall_after < cut;

    // Throttled writes go in slices of a twentieth of a second so the rate holds at any scale.
    const size_t slice = reply.bytes_per_second == 0
                             ? bytes.size()
                             : std::max<size_t>(1, reply.bytes_per_second / 20);
    // The instant the throttle counts from; a stall moves it on so no burst follows.
    auto pace_origin = Clock::now();
    size_t written = 0;
    bool stalled = false;
    while (written < cut) {
        size_t limit = (stalls && !stalled) ? reply.stall_after : cut;
        if (written == limit) {
            stalled = true;
            if (reply.stall_for.count() == 0) {
                socket.Idle(std::nullopt);
                return false;
            }
            const auto stall_start = Clock::now();
            if (!socket.Idle(stall_start + reply.stall_for)) {
                return false;
            }
            pace_origin += Clock::now() - stall_start;
            continue;
        }
        size_t n = std::min(slice, limit - written);
        if (reply.bytes_per_second != 0) {
            // Send only once the rate allows everything up to the end of this slice.
            auto due = pace_origin +
                       std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                           static_cast<double>(written + n) /
                           static_cast<double>(reply.bytes_per_second)));
            if (!socket.Sleep(due)) {
                return false;
            }
        }
        if (!socket.WriteAll(bytes.substr(written, n))) {
            return false;
        }
        written += n;
    }
    if (cuts) {
        socket.CloseGracefully();
        return false;
    }
    return true;
}

ScriptedHttpServer::ScriptedHttpServer() : impl_(std::make_unique<Impl>()) {
    if (::pipe2(impl_->stop_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("scripted server: pipe: " + errorText(errno));
    }
    impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (impl_->listen_fd < 0 ||
        ::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl_->listen_fd, 64) != 0 ||
        ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::string error = errorText(errno);
        ::close(impl_->stop_pipe[0]);
        ::close(impl_->stop_pipe[1]);
        if (impl_->listen_fd >= 0) {
            ::close(impl_->listen_fd);
        }
        throw std::runtime_error("scripted server: cannot listen on 127.0.0.1: " + error);
    }
    impl_->port = ntohs(address.sin_port);
    // The listener socket is closed by the accept thread's Socket when it ends.
    impl_->accept_thread = std::thread([impl = impl_.get()] { impl->AcceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    char stop = 1;
    while (::write(impl_->stop_pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    impl_->accept_thread.join();
    ::close(impl_->stop_pipe[0]);
    ::close(impl_->stop_pipe[1]);
}

uint16_t ScriptedHttpServer::port() const {
    return impl_->port;
}

std::string ScriptedHttpServer::Url(std::string_view path) const {
    std::string url = "http://127.0.0.1:" + std::to_string(impl_->port);
    if (path.empty() || path.front() != '/') {
        url += '/';
    }
    return url + std::string(path);
}

void ScriptedHttpServer::Enqueue(ScriptedReply reply) {
    std::lock_guard guard(impl_->lock);
    impl_->queue.push_back(std::move(reply));
}

void ScriptedHttpServer::SetHandler(Handler handler) {
    std::lock_guard guard(impl_->lock);
    impl_->handler = std::move(handler);
}

std::vector<ReceivedRequest> ScriptedHttpServer::Requests() const {
    std::lock_guard guard(impl_->lock);
    return impl_->requests;
}

bool ScriptedHttpServer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(impl_->lock);
    return impl_->request_arrived.wait_for(guard, timeout,
                                           [&] { return impl_->requests.size() >= n; });
}

size_t ScriptedHttpServer::connections_accepted() const {
    std::lock_guard guard(impl_->lock);
    return impl_->accepted;
}

}  // namespace vexa::test
