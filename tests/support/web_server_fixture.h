// A real web server (lighttpd or nginx) on a free loopback port, for tests that need what
// real servers do: byte ranges, gzip, redirects, Digest authentication, cookies, HTTPS and a
// bandwidth limit. Everything it writes (configuration, logs, pid, certificates, the default
// document root) lives in a temp folder removed with the fixture. The server runs in the
// foreground as a child of the test and is killed and reaped by the destructor.
//
// The constructor throws std::runtime_error with the server's own error output when the
// binary is missing or the server does not come up: these servers are required packages.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace vexa::test {

enum class WebServerKind { kLighttpd, kNginx };

enum class WebServerTls {
    kOff,
    kMatching,    // a certificate for 127.0.0.1/localhost signed by the fixture's CA
    kMismatched,  // signed by the same CA for another host name
};

struct WebRedirect {
    std::string from;       // an exact path, such as "/old"
    std::string to;         // a path; sent as it is, or made absolute with `absolute`
    bool absolute = false;  // Location carries "http(s)://127.0.0.1:PORT" before `to`
    int code = 302;
};

struct WebServerOptions {
    WebServerKind kind = WebServerKind::kLighttpd;
    std::string document_root;  // "" serves an empty folder of the fixture (see WriteFile)
    // Compresses text, JSON, XML and playlist bodies for clients that accept gzip. nginx
    // sends them chunked; lighttpd with a Content-Length.
    bool gzip = false;
    std::vector<WebRedirect> redirects;
    // Digest authentication (MD5) for every path under digest_prefix; lighttpd only.
    std::string digest_prefix;
    std::string digest_realm = "vexa";
    std::string digest_user, digest_password;
    std::vector<std::string> set_cookies;  // Set-Cookie values added to every reply (one at most
                                           // with lighttpd)
    // "x.flv?start=N" answers an FLV header and the file from byte N on (nginx only).
    bool flv_start_offsets = false;
    WebServerTls tls = WebServerTls::kOff;
    size_t kbytes_per_second = 0;  // per-connection bandwidth limit (0: none)
};

class WebServerFixture {
public:
    explicit WebServerFixture(WebServerOptions options = {});
    ~WebServerFixture();
    WebServerFixture(const WebServerFixture&) = delete;
    WebServerFixture& operator=(const WebServerFixture&) = delete;

    uint16_t port() const { return port_; }
    std::string Origin() const;                          // "http(s)://127.0.0.1:PORT"
    std::string Url(std::string_view path = "/") const;  // Origin() + path
    const std::string& document_root() const { return document_root_; }
    // Writes a file under the document root (creating folders); returns its full path.
    std::string WriteFile(std::string_view relative, std::string_view contents) const;
    // The CA to trust when tls is on ("" otherwise).
    const std::string& ca_certificate() const { return certificates_.ca_certificate; }

    // One line per request: "\"GET /a?b=1 HTTP/1.1\" 206 100 \"bytes=0-99\"" (request line,
    // status, body bytes sent, the Range header or "-"). A server writes the line after it
    // answered, so wait for the count you expect; returns what is there at the time-out.
    std::vector<std::string> AccessLog(
        size_t at_least = 0, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    std::string ErrorLog() const;

private:
    std::string WriteLighttpdConfig() const;
    std::string WriteNginxConfig() const;
    std::vector<std::string> CommandLine(const std::string& config) const;
    bool Start();  // false when the port was taken meanwhile
    std::string PidFile() const;

    WebServerOptions options_;
    TempDir temp_;
    std::string document_root_;
    TestCertificates certificates_;
    uint16_t port_ = 0;
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace vexa::test
