/*
 * Implements the client side of Basic and Digest authentication over a shared AuthState.
 * ParseAuthChallenge fills the state from a WWW-Authenticate value. BuildAuthorization advances
 * the nonce count, client nonce and MD5-sess key, then formats the Authorization value.
 * CheckAuthenticationInfo verifies the server's rspauth against the same state and can swap in a
 * next nonce. DigestResponse holds the MD5 arithmetic that building and checking share; every hash
 * is the hex MD5 of colon-joined parts. The check must follow a build, because it compares against
 * the count and client nonce last sent.
 */
#include "engine/net/http_auth.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstring>

#include "engine/base/os_time.h"
#include "engine/net/md5.h"

namespace {

// Finds `name=` where the name starts the value or follows a separator, so "nonce" is not
// found inside "cnonce" or "nextnonce".
size_t FindParameter(std::string_view value, std::string_view name) {
    const std::string key = std::string(name) + "=";
    // Tries each occurrence of "name=" in turn; the first one at the very start, or preceded by a
    // space, comma or tab, wins. In cnonce="a", nonce="b" the first hit for nonce follows 'c' and
    // is skipped.
    for (size_t at = value.find(key); at != std::string_view::npos; at = value.find(key, at + 1)) {
        if (at == 0 || value[at - 1] == ' ' || value[at - 1] == ',' || value[at - 1] == '\t') {
            return at + key.size();
        }
    }
    return std::string_view::npos;
}

// Returns the text between the opening quote and the next quote, without unescaping. An unquoted
// parameter, one at the very end, or one lacking a closing quote yields nullopt.
std::optional<std::string> QuotedParameter(std::string_view value, std::string_view name) {
    const size_t start = FindParameter(value, name);
    if (start == std::string_view::npos || start >= value.size() || value[start] != '"') {
        return std::nullopt;
    }
    const size_t end = value.find('"', start + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(value.substr(start + 1, end - start - 1));
}

// Servers differ on quoting the unquoted parameters; quotes around one are dropped.
std::optional<std::string> PlainParameter(std::string_view value, std::string_view name) {
    const size_t start = FindParameter(value, name);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    // Takes the text up to the next comma, drops trailing spaces and tabs, then removes one pair
    // of surrounding quotes: stale="true" and stale=true both give "true".
    std::string_view text = value.substr(start);
    text = text.substr(0, text.find(','));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) {
            out.push_back(':');
        }
        out.append(part);
        first = false;
    }
    return out;
}

// Eight lowercase hex digits with leading zeros, the Digest nc format: 1 gives "00000001", 255
// gives "000000ff".
std::string NonceCountText(uint32_t count) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", count);
    return text;
}

std::string NewClientNonce() {
    unsigned char random[32] = {};
    // Hashing the 32 bytes gives a nonce of 32 hex digits either way. In the fallback the two
    // clock values fill the first 16 bytes and the rest stays zero.
    if (RAND_bytes(random, sizeof(random)) != 1) {
        // Without the system's randomness a nonce from the clocks still differs per request.
        const uint64_t clocks[2] = {os_ntp_time(), os_clock_us()};
        std::memcpy(random, clocks, sizeof(clocks));
    }
    Md5 md5;
    md5.Update(random, sizeof(random));
    const auto digest = md5.Final();
    return HexDigits(digest.data(), digest.size());
}

bool IsSessionAlgorithm(const AuthState& state) {
    return state.algorithm && *state.algorithm == "MD5-sess";
}

// The MD5-sess HA1 is MD5(MD5(user:realm:password):nonce:cnonce). It binds the key to the nonce
// and client nonce current when it is made.
std::string SessionKey(const AuthState& state, Credentials credentials) {
    const std::string ha1 =
        Md5Hex(Joined({credentials.user, state.realm.value_or(""), credentials.password}));
    return Md5Hex(Joined({ha1, state.nonce.value_or(""), state.client_nonce}));
}

}  // namespace

void ParseAuthChallenge(AuthState* state, std::string_view value) {
    if (value.starts_with("Basic ")) {
        state->realm = QuotedParameter(value, "realm");
        return;
    }
    // A second Digest challenge is ignored while a nonce is held, so a retry's challenge cannot
    // reset the count. A Basic challenge only replaces the realm.
    if (!value.starts_with("Digest ") || state->nonce) {
        return;
    }
    state->realm = QuotedParameter(value, "realm");
    state->domain = QuotedParameter(value, "domain");
    state->nonce = QuotedParameter(value, "nonce");
    state->opaque = QuotedParameter(value, "opaque");
    state->stale = PlainParameter(value, "stale");
    state->algorithm = PlainParameter(value, "algorithm");
    state->qop = QuotedParameter(value, "qop");
    // Only the first offered qop is kept: "auth,auth-int" becomes "auth".
    if (state->qop) {
        state->qop = state->qop->substr(0, state->qop->find(','));
    }
    // A new nonce restarts counting. BuildAuthorization raises the count before use, so the first
    // request sends 00000001.
    state->nonce_count = 0;
}

std::string DigestResponse(const AuthState& state, Credentials credentials, std::string_view method,
                           std::string_view uri) {
    std::string ha1;
    // A kept session key is used instead of recomputing, so every request after the first uses the
    // HA1 fixed at the first one even as the client nonce changes.
    if (!state.session_ha1.empty()) {
        ha1 = state.session_ha1;
    } else if (IsSessionAlgorithm(state)) {
        ha1 = SessionKey(state, credentials);
    } else {
        ha1 = Md5Hex(Joined({credentials.user, state.realm.value_or(""), credentials.password}));
    }
    const std::string qop = state.qop.value_or("");
    // HA2 is MD5(method:uri), or for auth-int MD5(method:uri:MD5("")), the hash of an empty body.
    const std::string ha2 = qop == "auth-int" ? Md5Hex(Joined({method, uri, Md5Hex("")}))
                                              : Md5Hex(Joined({method, uri}));
    // With a qop the response hashes ha1:nonce:nc:cnonce:qop:ha2; without one it uses the shorter
    // ha1:nonce:ha2 form.
    if (qop == "auth" || qop == "auth-int") {
        return Md5Hex(Joined({ha1, state.nonce.value_or(""), NonceCountText(state.nonce_count),
                              state.client_nonce, qop, ha2}));
    }
    return Md5Hex(Joined({ha1, state.nonce.value_or(""), ha2}));
}

std::string BuildAuthorization(AuthState* state, Credentials credentials, std::string_view method,
                               std::string_view uri) {
    // No nonce means no Digest challenge was parsed, so Basic credentials go out: user "u" and
    // password "p" give "Basic dTpw".
    if (!state->nonce) {
        return "Basic " + Base64Encode(Joined({credentials.user, credentials.password}));
    }
    // Any named algorithm other than MD5 or MD5-sess gets an empty value; a missing algorithm is
    // answered as MD5.
    if (state->algorithm && *state->algorithm != "MD5" && *state->algorithm != "MD5-sess") {
        return {};
    }
    // With a qop, each request carries a fresh client nonce; without one, a client nonce is made
    // once and then reused.
    if (state->qop || state->client_nonce.empty()) {
        state->client_nonce = NewClientNonce();
    }
    ++state->nonce_count;
    // The session key is computed once, after this request's client nonce exists, and kept for the
    // following requests.
    if (IsSessionAlgorithm(*state) && state->session_ha1.empty()) {
        state->session_ha1 = SessionKey(*state, credentials);
    }
    const std::string response = DigestResponse(*state, credentials, method, uri);

    // Each field is appended with a trailing ", ". The nc field, always present, comes last and
    // closes the list without one.
    std::string out = "Digest ";
    auto field = [&out](std::string_view name, std::string_view text) {
        out.append(name).append("=\"").append(text).append("\", ");
    };
    field("username", credentials.user);
    field("realm", state->realm.value_or(""));
    field("nonce", *state->nonce);
    field("uri", uri);
    field("response", response);
    if (state->algorithm) {
        field("algorithm", *state->algorithm);
    }
    if (!state->client_nonce.empty()) {
        field("cnonce", state->client_nonce);
    }
    if (state->opaque) {
        field("opaque", *state->opaque);
    }
    if (state->qop) {
        field("qop", *state->qop);
    }
    out.append("nc=\"").append(NonceCountText(state->nonce_count)).append("\"");
    return out;
}

bool CheckAuthenticationInfo(AuthState* state, std::string_view value, Credentials credentials,
                             std::string_view uri) {
    const auto next_nonce = QuotedParameter(value, "nextnonce");
    const auto rspauth = QuotedParameter(value, "rspauth");
    const auto client_nonce = QuotedParameter(value, "cnonce");
    const auto count = PlainParameter(value, "nc");
    // When the server echoes the client nonce and count, they must equal what the last
    // BuildAuthorization sent.
    if (client_nonce && *client_nonce != state->client_nonce) {
        return false;
    }
    if (count && *count != NonceCountText(state->nonce_count)) {
        return false;
    }
    // The server's proof uses an empty method, so its HA2 is MD5(":uri"); the rest of the formula
    // is the one the request used.
    if (!rspauth || *rspauth != DigestResponse(*state, credentials, "", uri)) {
        return false;
    }
    // The nonce is replaced only after the proof checks out; the count is left as it is.
    if (next_nonce) {
        state->nonce = next_nonce;
    }
    return true;
}

std::string Base64Encode(std::string_view data) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every 3 input bytes become 4 characters, and a partial group is padded to 4, so 5 bytes
    // reserve 8.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t n = (static_cast<uint8_t>(data[i]) << 16) |
                           (static_cast<uint8_t>(data[i + 1]) << 8) |
                           static_cast<uint8_t>(data[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    // Handles one or two leftover bytes: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < data.size()) {
        uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << 16;
        if (i + 1 < data.size()) {
            n |= static_cast<uint32_t>(static_cast<uint8_t>(data[i + 1])) << 8;
        }
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}
