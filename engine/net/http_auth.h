// Basic and Digest authentication with the origin server (MD5 and MD5-sess, qop "auth").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct AuthState {
    std::optional<std::string> realm, domain, nonce, opaque, stale, algorithm, qop;
    uint32_t nonce_count = 0;
    std::string client_nonce;  // 32 hexadecimal digits once made
    std::string session_ha1;   // the "MD5-sess" session key, kept for the following requests
};

struct Credentials {
    std::string_view user;
    std::string_view password;
};

// A "WWW-Authenticate" value. A Digest challenge is taken only while no nonce is held.
void ParseAuthChallenge(AuthState* state, std::string_view value);

// The "Authorization" value for one request: Basic without a nonce, Digest with one. Empty
// when the challenge names an algorithm this client cannot answer.
std::string BuildAuthorization(AuthState* state, Credentials credentials, std::string_view method,
                               std::string_view uri);

// The Digest "response" for the state's nonce, count and client nonce, as sent with a
// request (the MD5-sess session key is computed here when none is kept yet).
std::string DigestResponse(const AuthState& state, Credentials credentials, std::string_view method,
                           std::string_view uri);

// Checks the server's "Authentication-Info" proof; a "nextnonce" replaces the nonce.
bool CheckAuthenticationInfo(AuthState* state, std::string_view value, Credentials credentials,
                             std::string_view uri);

std::string Base64Encode(std::string_view data);
