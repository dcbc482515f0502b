// A tiny HTTP listener on 127.0.0.1 that the browser is sent back to at the end of a log-in
// on the command line. One thread serves every open connection at once, so a request is
// answered as soon as it has arrived whatever else is connected. Each connection gets a
// bounded head (8 KiB) and a few seconds to send it, and at most a few connections are kept
// open: a stray or hostile client cannot hold up the browser's return.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vexa {

class LoopbackRedirectListener {
public:
    struct Reply {
        int status = 200;
        std::string html;
    };
    // Called on the listener's thread with the request's target (path and query).
    using Handler = std::function<Reply(const std::string& target)>;

    static constexpr size_t kMaxHeadBytes = 8 * 1024;
    // Connections kept open at once; a new one beyond this closes the oldest that has said
    // nothing yet (else the oldest).
    static constexpr size_t kMaxConnections = 16;

    // Binds 127.0.0.1:`port` (0: a free port) and starts listening. None, with `error` set,
    // when the port cannot be bound.
    static std::unique_ptr<LoopbackRedirectListener> open(uint16_t port, Handler handler,
                                                          std::string* error);
    ~LoopbackRedirectListener();
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" and `path`.
    std::string url(const std::string& path) const;

private:
    struct Connection;

    LoopbackRedirectListener(int listenFd, int wakeRead, int wakeWrite, uint16_t port,
                             Handler handler);
    void serve();
    // Reads what has arrived; true once the connection is done with (answered or failed).
    bool receive(Connection& connection);
    void answer(int connection, const std::string& head);

    // Set at construction; the file descriptors are closed by the destructor after the
    // listening thread has ended. The connections are the listening thread's own.
    const int listenFd_;
    const int wakeRead_;
    const int wakeWrite_;
    const uint16_t port_;
    const Handler handler_;
    std::thread thread_;
};

}  // namespace vexa
