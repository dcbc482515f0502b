// A scriptable HTTP server for tests, on a free loopback port.
//
// Each test states the exact bytes a reply consists of and can make the server misbehave:
// stall before or inside a reply, cut the connection after N bytes, or keep it open. The
// server records the exact bytes of every request it received (head and any body announced
// by Content-Length), so a test can compare them with what the client must send.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::test {

struct ScriptedReply {
    static constexpr size_t kAll = std::numeric_limits<size_t>::max();

    std::string bytes;  // written verbatim: status line, headers, body

    std::chrono::milliseconds delay_before{0};  // wait before the first byte
    size_t stall_after = kAll;  // write this many bytes, then stop writing until the server stops
                                // or the client closes
    size_t cut_after = kAll;    // write this many bytes, then close the connection
    std::chrono::milliseconds stall_for{0};  // with stall_after: resume after this long (0: never)
    size_t bytes_per_second = 0;             // throttle the writing (0: as fast as possible)
    bool close_after = true;  // close once written; false keeps the connection for another request

    // Ok and Status say "Connection: close" and carry Content-Length; extra_headers are
    // "Name: value" lines (the last CRLF may be left out).
    static ScriptedReply Ok(std::string_view body, std::string_view content_type = "text/plain");
    static ScriptedReply Status(int code, std::string_view reason,
                                std::string_view extra_headers = {}, std::string_view body = {});
    // A 200 without "Connection: close" that keeps the connection open for the next request.
    static ScriptedReply KeepAliveOk(std::string_view body,
                                     std::string_view content_type = "text/plain");
};

struct ReceivedRequest {
    std::string raw;   // the head exactly as received, up to and including the empty line
    std::string body;  // the bytes that followed, as many as Content-Length announced (a chunked
                       // body is stored decoded)
    std::string method, target;  // parsed from the request line for convenience
    std::string Header(std::string_view name) const;  // first value, case-insensitive; "" if none
    std::vector<std::string> Headers(std::string_view name) const;  // every value, in order
};

class ScriptedHttpServer {
public:
    using Handler = std::function<ScriptedReply(const ReceivedRequest&)>;

    ScriptedHttpServer();   // binds 127.0.0.1 on a free port and starts serving
    ~ScriptedHttpServer();  // stops, ending stalled replies and open connections
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    uint16_t port() const;
    std::string Url(std::string_view path = "/") const;  // "http://127.0.0.1:PORT/path"

    // Replies are used in the order they were queued, one per request. When the queue is
    // empty the handler answers, and without one the server answers 500. The handler runs on
    // the connection's thread, so several may run at once.
    // A request with "Expect: 100-continue" and a body not yet sent gets "100 Continue" first.
    // Limits: a head over 64 KiB or a body over 16 MiB drops the connection unrecorded.
    void Enqueue(ScriptedReply reply);
    void SetHandler(Handler handler);

    std::vector<ReceivedRequest> Requests() const;  // every request so far, in order of arrival
    // Waits until at least n requests have arrived; false on time-out.
    bool WaitForRequests(size_t n,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    size_t connections_accepted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexa::test
