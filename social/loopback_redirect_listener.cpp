#include "social/loopback_redirect_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/log/error_text.h"

namespace vexa {

namespace {

using Clock = std::chrono::steady_clock;

// How long a connection has to send its request head, counted from when it was accepted.
constexpr std::chrono::seconds kHeadTimeout{5};
// Connections the kernel holds before they are accepted (one each time round the loop). A
// full queue drops new ones, which the browser would only try again a second later.
constexpr int kListenBacklog = 64;

const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        default:
            return "Service Unavailable";
    }
}

// The replies are a few hundred bytes, which a fresh connection's send buffer takes whole;
// a client that does not take them at once gets no more than that.
void writeAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

struct LoopbackRedirectListener::Connection {
    int fd;
    Clock::time_point deadline;
    std::string head;  // what has arrived so far, at most kMaxHeadBytes and one read more
};

std::unique_ptr<LoopbackRedirectListener> LoopbackRedirectListener::open(uint16_t port,
                                                                         Handler handler,
                                                                         std::string* error) {
    // Not blocking: a connection that went between poll() and accept() must not stop the
    // thread in accept().
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("cannot create a socket: ") + errorText(errno);
        return nullptr;
    }
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, kListenBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + errorText(errno);
        ::close(fd);
        return nullptr;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        *error = std::string("cannot create a pipe: ") + errorText(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LoopbackRedirectListener>(new LoopbackRedirectListener(
        fd, wake[0], wake[1], ntohs(address.sin_port), std::move(handler)));
}

LoopbackRedirectListener::LoopbackRedirectListener(int listenFd, int wakeRead, int wakeWrite,
                                                   uint16_t port, Handler handler)
    : listenFd_(listenFd),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      port_(port),
      handler_(std::move(handler)),
      thread_([this] { serve(); }) {}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    char byte = 0;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string LoopbackRedirectListener::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackRedirectListener::serve() {
    std::vector<Connection> connections;  // oldest first
    const auto drop = [&connections](size_t index) {
        ::close(connections[index].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
    };
    std::vector<pollfd> fds;
    for (;;) {
        const Clock::time_point now = Clock::now();
        for (size_t i = connections.size(); i-- > 0;) {
            if (connections[i].deadline <= now) {
                drop(i);
            }
        }
        int timeoutMs = -1;
        if (!connections.empty()) {
            const auto nearest = std::min_element(
                connections.begin(), connections.end(),
                [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; });
            timeoutMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(nearest->deadline - now).count());
        }
        fds.assign({{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        for (const Connection& connection : connections) {
            fds.push_back({connection.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        // What has arrived is served before anyone new is let in, so a flood of new
        // connections cannot push out a request that is already here.
        for (size_t i = connections.size(); i-- > 0;) {
            if (fds[i + 2].revents != 0 && receive(connections[i])) {
                drop(i);
            }
        }
        if (fds[1].revents == 0) {
            continue;
        }
        const int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (accepted < 0) {
            continue;
        }
        connections.push_back({accepted, Clock::now() + kHeadTimeout, {}});
        if (connections.size() > kMaxConnections) {
            // The oldest that has said nothing goes (the newest is spared, having had no
            // chance to speak); when every other one has begun its head, the oldest.
            const auto silent = std::find_if(connections.begin(), connections.end() - 1,
                                             [](const Connection& c) { return c.head.empty(); });
            drop(silent != connections.end() - 1 ? static_cast<size_t>(silent - connections.begin())
                                                 : 0);
        }
    }
    for (const Connection& connection : connections) {
        ::close(connection.fd);
    }
}

bool LoopbackRedirectListener::receive(Connection& connection) {
    char buffer[2048];
    const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return false;
    }
    if (got <= 0) {
        return true;
    }
    connection.head.append(buffer, static_cast<size_t>(got));
    if (connection.head.size() > kMaxHeadBytes) {
        writeAll(connection.fd,
                 "HTTP/1.1 431 Request Header Fields Too Large\r\n"
                 "Connection: close\r\nContent-Length: 0\r\n\r\n");
        return true;
    }
    if (connection.head.find("\r\n\r\n") == std::string::npos) {
        return false;
    }
    answer(connection.fd, connection.head);
    return true;
}

void LoopbackRedirectListener::answer(int connection, const std::string& head) {
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    size_t firstSpace = line.find(' ');
    size_t secondSpace = line.find(' ', firstSpace + 1);
    Reply reply;
    if (firstSpace == std::string::npos || secondSpace == std::string::npos ||
        line.substr(0, firstSpace) != "GET") {
        reply = {400, "<p>Only the log-in's return address is served here.</p>"};
    } else {
        reply = handler_(line.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    }
    std::string body =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vexa video "
        "log-in</title></head><body>" +
        reply.html + "</body></html>";
    writeAll(connection, "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace vexa
