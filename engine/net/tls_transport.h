// TLS over a connected socket, with the peer's certificate checked against the system's
// trust store (and an extra CA file when one is set) and against the host name.
#pragma once

#include <memory>
#include <string>

#include "engine/net/http_transport.h"
#include "engine/net/interrupter.h"

// Process-wide: a PEM file of certificates trusted besides the system's store (null: none).
// Connections made afterwards use it.
void http_tls_set_extra_ca_file(const char* path);

// Takes the socket `fd` (closed on failure) and runs the handshake, bounded by the
// interrupter's connect time-out. Null when the handshake or the verification fails.
std::unique_ptr<HttpTransport> TlsConnect(int fd, const std::string& host,
                                          Interrupter* interrupter);
