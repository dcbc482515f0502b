/*
 * Makes and drives plain TCP connections. ConnectTcp resolves the host and tries each address in
 * turn through ConnectOne, which uses a non-blocking socket; a connect still in progress is
 * completed by FinishConnect within the connect time-out. The connected descriptor stays
 * non-blocking and passes to SocketTransport, which closes it on destruction. Read and WriteAll
 * try the socket first and block in WaitSocket only on EAGAIN, each wait bounded by IoWaitMs; a
 * time-out is reported as ETIMEDOUT. The interrupter pointer can be swapped when a kept connection
 * moves to another stream.
 */
#include "engine/net/socket_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "engine/net/url_parts.h"

namespace {

// 1 connected, -1 not (the caller closes the socket and tries the next address).
int FinishConnect(int fd, Interrupter* interrupter) {
    // A time-out (0) and an interruption (-1) both count as failure for this address.
    if (WaitSocket(fd, POLLOUT, interrupter, interrupter->connect_timeout_ms()) != 1) {
        return -1;
    }
    int error = 0;
    socklen_t size = sizeof(error);
    // A refused connect also makes the socket writable, so SO_ERROR decides whether the connection
    // was actually made.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return -1;
    }
    return 1;
}

int ConnectOne(const addrinfo* address, Interrupter* interrupter) {
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address->ai_protocol);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (address->ai_family == AF_INET6) {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    }
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
        return fd;
    }
    // A connect interrupted by a signal keeps going in the background, so it is waited for like
    // one in progress.
    if ((errno == EINPROGRESS || errno == EINTR) && FinishConnect(fd, interrupter) == 1) {
        return fd;
    }
    close(fd);
    return -1;
}

}  // namespace

SocketTransport::~SocketTransport() {
    close(fd_);
}

// The socket is tried first and waited for only when it has nothing, which saves a poll per
// read while data streams in; an interruption is still seen before every attempt.
ssize_t SocketTransport::Read(void* buffer, size_t length) {
    for (;;) {
        if (interrupter_->IsInterrupted()) {
            errno = EINTR;
            return -1;
        }
        const ssize_t got = recv(fd_, buffer, length, 0);
        // 0 passes through unchanged as the peer's end of the connection.
        if (got >= 0) {
            return got;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const int waited = WaitSocket(fd_, POLLIN, interrupter_, interrupter_->IoWaitMs());
            // A 1 loops back to retry recv; -1 keeps the EINTR that WaitSocket set.
            if (waited <= 0) {
                if (waited == 0) {
                    errno = ETIMEDOUT;
                }
                return -1;
            }
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

bool SocketTransport::WriteAll(const void* data, size_t length) {
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        if (interrupter_->IsInterrupted()) {
            errno = EINTR;
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process.
        const ssize_t sent = send(fd_, bytes, length, MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes += sent;
            // Partial sends advance the pointer and loop until every byte is out.
            length -= static_cast<size_t>(sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const int waited = WaitSocket(fd_, POLLOUT, interrupter_, interrupter_->IoWaitMs());
            if (waited <= 0) {
                if (waited == 0) {
                    errno = ETIMEDOUT;
                }
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

int ConnectTcp(const std::string& host, int port, Interrupter* interrupter) {
    // Also rejects the -1 that SplitUrl gives an unreadable port.
    if (port < 0 || port > 65535) {
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The service is always a decimal string, so no service-name lookup is needed.
    hints.ai_flags = AI_NUMERICSERV;
    const std::string name = HostForResolving(host);
    const std::string service = std::to_string(port);
    addrinfo* addresses = nullptr;
    if (getaddrinfo(name.empty() ? nullptr : name.c_str(), service.c_str(), &hints, &addresses) !=
        0) {
        return -1;
    }
    int fd = -1;
    // The loop stops at the first success. Each address gets the full connect time-out, so three
    // unreachable addresses can take three time-outs in total.
    for (const addrinfo* address = addresses; address != nullptr && fd < 0;
         address = address->ai_next) {
        fd = ConnectOne(address, interrupter);
    }
    freeaddrinfo(addresses);
    if (fd >= 0) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    }
    return fd;
}
