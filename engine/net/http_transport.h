// The byte pipe one HTTP exchange runs over: a TCP socket, TLS on top of one, or memory.
#pragma once

#include <sys/types.h>

#include <cstddef>

class Interrupter;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // One read: the count (> 0), 0 when the peer ended the connection, -1 on an error or
    // an interruption.
    virtual ssize_t Read(void* buffer, size_t length) = 0;
    // Sends every byte; false when the connection failed or the wait was interrupted.
    virtual bool WriteAll(const void* data, size_t length) = 0;
    // The stream that uses the connection now (a kept connection changes hands); its
    // interrupter ends the waits from here on.
    virtual void SetInterrupter(Interrupter*) {}
};
