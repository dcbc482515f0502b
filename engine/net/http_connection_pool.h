// Connections a finished response left open, kept for the next request to the same server:
// the segments of a playlist come one after another from one host, and each new connection
// costs a handshake and the server's first-byte time again. Process-wide; each connection is
// used by one stream at a time, taken out while it is.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/net/http_connection.h"

class HttpConnectionPool {
public:
    // Servers close idle connections after a few seconds (lighttpd after 5); one idle
    // longer is not offered, so a request seldom meets a connection the server dropped.
    static constexpr int64_t kMaxIdleUs = 4000000;
    static constexpr size_t kMaxIdle = 8;

    static HttpConnectionPool& Shared();

    HttpConnectionPool();
    ~HttpConnectionPool();
    HttpConnectionPool(const HttpConnectionPool&) = delete;
    HttpConnectionPool& operator=(const HttpConnectionPool&) = delete;

    // The newest idle connection to `server` ("http://host:port" or "https://..."), or null.
    std::unique_ptr<HttpConnection> Take(const std::string& server);
    // Keeps a connection whose last response was read to its end; the oldest idle one goes
    // when there are too many.
    void Put(const std::string& server, std::unique_ptr<HttpConnection> connection);

private:
    struct Idle {
        std::string server;
        std::unique_ptr<HttpConnection> connection;
        uint64_t since_us;
    };

    pthread_mutex_t mutex_;
    std::deque<Idle> idle_;  // guarded by mutex_, oldest first
};
