// Plain TCP: connecting with a time-out over every resolved address, and reads and writes
// that an Interrupter can end.
#pragma once

#include <string>

#include "engine/net/http_transport.h"
#include "engine/net/interrupter.h"

class SocketTransport : public HttpTransport {
public:
    SocketTransport(int fd, Interrupter* interrupter) : fd_(fd), interrupter_(interrupter) {}
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    ssize_t Read(void* buffer, size_t length) override;
    bool WriteAll(const void* data, size_t length) override;
    void SetInterrupter(Interrupter* interrupter) override { interrupter_ = interrupter; }

private:
    int fd_;
    Interrupter* interrupter_;
};

// A connected non-blocking socket with keep-alive on, or -1. Tries each address of `host`
// (brackets of an IPv6 literal removed) in turn, each for at most the interrupter's connect
// time-out.
int ConnectTcp(const std::string& host, int port, Interrupter* interrupter);
