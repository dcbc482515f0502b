/*
 * Builds verified TLS client connections over sockets. One process-wide SSL_CTX, guarded by
 * g_tls_mutex, is built on first use with TLS 1.2 as the minimum, peer verification and the
 * configured trust locations. Setting the extra CA file drops that context, so the next connection
 * rebuilds it. TlsConnect sets the name the certificate must carry, then runs the non-blocking
 * handshake. WaitFor waits in whichever direction OpenSSL asks, all within one connect time-out
 * counted from the start. On success TlsTransport owns both the SSL object and the socket. On any
 * failure both are freed and the OpenSSL error queue is cleared, so no error is left behind for
 * later OpenSSL calls on the thread.
 */
#include "engine/net/tls_transport.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"
#include "engine/net/url_parts.h"

namespace {

pthread_mutex_t g_tls_mutex = PTHREAD_MUTEX_INITIALIZER;
SSL_CTX* g_context = nullptr;  // guarded by g_tls_mutex; built on first use
std::string g_extra_ca_file;   // guarded by g_tls_mutex

SSL_CTX* NewContextLocked() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // With an extra CA file set, success depends only on loading that file: a failure of the
    // default paths is overridden, and a failed load drops the context even when the defaults
    // loaded.
    bool trusted = SSL_CTX_set_default_verify_paths(context) == 1;
    if (!g_extra_ca_file.empty()) {
        trusted = SSL_CTX_load_verify_locations(context, g_extra_ca_file.c_str(), nullptr) == 1;
    }
    // With no context, g_context stays null, and the next NewConnection tries to build it again.
    if (!trusted) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

SSL* NewConnection() {
    OsMutexLock lock(&g_tls_mutex);
    if (g_context == nullptr) {
        g_context = NewContextLocked();
    }
    return g_context == nullptr ? nullptr : SSL_new(g_context);
}

bool IsAddressLiteral(const std::string& name) {
    // Sized for an IPv6 address, the larger of the two forms.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, name.c_str(), address) == 1 ||
           inet_pton(AF_INET6, name.c_str(), address) == 1;
}

// The certificate must name the host: an address literal as an IP entry, anything else as
// a DNS name (which also goes out as the server name indication).
bool ExpectPeerName(SSL* ssl, const std::string& host) {
    const std::string name = HostForResolving(host);
    // "[::1]" reaches here as "::1" and is checked as an IP entry; no server name indication is
    // sent for a literal.
    if (IsAddressLiteral(name)) {
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str()) == 1;
    }
    // SSL_set1_host makes verification match the name; the control call sends it as the server
    // name indication.
    return SSL_set1_host(ssl, name.c_str()) == 1 &&
           SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char*>(name.c_str())) == 1;
}

// After a call that wants more: waits as OpenSSL asks. 1 to retry, 0 done with `result`.
int WaitFor(SSL* ssl, int result, int fd, Interrupter* interrupter, int timeout_ms) {
    const int error = SSL_get_error(ssl, result);
    short events;
    if (error == SSL_ERROR_WANT_READ) {
        events = POLLIN;
    } else if (error == SSL_ERROR_WANT_WRITE) {
        events = POLLOUT;
    } else {
        // Any other error, such as SSL_ERROR_SYSCALL or SSL_ERROR_SSL, ends the call at once
        // without waiting.
        return 0;
    }
    const int waited = WaitSocket(fd, events, interrupter, timeout_ms);
    if (waited == 0) {
        errno = ETIMEDOUT;
    }
    // An interruption (-1) and a time-out both end the call, but only the time-out sets errno
    // here.
    return waited == 1 ? 1 : 0;
}

class TlsTransport : public HttpTransport {
public:
    TlsTransport(SSL* ssl, int fd, Interrupter* interrupter)
        : ssl_(ssl), fd_(fd), interrupter_(interrupter) {}
    ~TlsTransport() override {
        SSL_free(ssl_);
        close(fd_);
    }
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    void SetInterrupter(Interrupter* interrupter) override { interrupter_ = interrupter; }

    ssize_t Read(void* buffer, size_t length) override {
        for (;;) {
            if (interrupter_->IsInterrupted()) {
                return -1;
            }
            size_t got = 0;
            const int result = SSL_read_ex(ssl_, buffer, length, &got);
            if (result == 1) {
                return static_cast<ssize_t>(got);
            }
            // A clean close_notify from the peer maps to 0, the transport's end-of-connection
            // value.
            if (SSL_get_error(ssl_, result) == SSL_ERROR_ZERO_RETURN) {
                return 0;
            }
            if (WaitFor(ssl_, result, fd_, interrupter_, interrupter_->IoWaitMs()) == 0) {
                // Clears the queue so a failed read leaves no OpenSSL error for the thread's later
                // calls.
                ERR_clear_error();
                return -1;
            }
        }
    }

    bool WriteAll(const void* data, size_t length) override {
        const auto* bytes = static_cast<const char*>(data);
        while (length > 0) {
            if (interrupter_->IsInterrupted()) {
                return false;
            }
            size_t sent = 0;
            const int result = SSL_write_ex(ssl_, bytes, length, &sent);
            if (result == 1) {
                bytes += sent;
                length -= sent;
            } else if (WaitFor(ssl_, result, fd_, interrupter_, interrupter_->IoWaitMs()) == 0) {
                ERR_clear_error();
                return false;
            }
        }
        return true;
    }

private:
    SSL* ssl_;
    int fd_;
    Interrupter* interrupter_;
};

}  // namespace

void http_tls_set_extra_ca_file(const char* path) {
    OsMutexLock lock(&g_tls_mutex);
    // A null path clears the extra file.
    g_extra_ca_file = path == nullptr ? "" : path;
    // Connections already made keep their own reference to the old context.
    SSL_CTX_free(g_context);
    g_context = nullptr;
}

std::unique_ptr<HttpTransport> TlsConnect(int fd, const std::string& host,
                                          Interrupter* interrupter) {
    SSL* ssl = NewConnection();
    // SSL_free does nothing on null, so one failure path covers all three checks.
    if (ssl == nullptr || !ExpectPeerName(ssl, host) || SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        close(fd);
        ERR_clear_error();
        return nullptr;
    }
    const int timeout_ms = interrupter->connect_timeout_ms();
    const uint64_t start = os_clock_us();
    for (;;) {
        const int result = SSL_connect(ssl);
        if (result == 1) {
            // TlsTransport now owns the SSL object and the socket, and frees both in its
            // destructor.
            return std::make_unique<TlsTransport>(ssl, fd, interrupter);
        }
        int left_ms = -1;
        if (timeout_ms >= 0) {
            const uint64_t spent_ms = (os_clock_us() - start) / 1000;
            // Example: with 5000 ms and 1200 ms spent, 3800 ms are left; once 5000 ms have passed,
            // 0 ends the handshake before any wait. A negative time-out leaves -1 and never
            // expires.
            left_ms = spent_ms >= static_cast<uint64_t>(timeout_ms)
                          ? 0
                          : timeout_ms - static_cast<int>(spent_ms);
        }
        if (left_ms == 0 || WaitFor(ssl, result, fd, interrupter, left_ms) == 0) {
            SSL_free(ssl);
            close(fd);
            ERR_clear_error();
            return nullptr;
        }
    }
}
