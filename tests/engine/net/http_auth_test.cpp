#include "engine/net/http_auth.h"

#include <gtest/gtest.h>

#include "engine/net/md5.h"

namespace {

TEST(Md5, MatchesTheReferenceSuite) {
    // RFC 1321, appendix A.5, plus lengths around the 56- and 64-byte padding edges.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(Md5Hex(text), digest) << text.size() << " bytes";
    }
    Md5 pieces;
    pieces.Update("message ");
    pieces.Update("digest");
    const auto digest = pieces.Final();
    EXPECT_EQ(HexDigits(digest.data(), digest.size()), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Base64, EncodesEveryPaddingLength) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(Base64Encode("\xff\xfe"), "//4=");
}

constexpr Credentials kMufasa{"Mufasa", "Circle Of Life"};

AuthState Rfc2617State() {
    AuthState state;
    ParseAuthChallenge(&state,
                       "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                       "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                       "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    state.client_nonce = "0a4f113b";
    state.nonce_count = 1;
    return state;
}

TEST(DigestAuth, ParsesTheChallenge) {
    const AuthState state = Rfc2617State();
    EXPECT_EQ(state.realm, "testrealm@host.com");
    EXPECT_EQ(state.nonce, "dcd98b7102dd2f0e8b11d0f600bfb0c093");
    EXPECT_EQ(state.opaque, "5ccc069c403ebaf9f0171e9517f40e41");
    EXPECT_EQ(state.qop, "auth");  // the first of the offered list
    EXPECT_FALSE(state.algorithm);

    AuthState other;
    ParseAuthChallenge(&other, "Digest nonce=\"n1\", algorithm=MD5-sess, stale=TRUE, realm=\"r\"");
    EXPECT_EQ(other.algorithm, "MD5-sess");
    EXPECT_EQ(other.stale, "TRUE");
    // A second Digest challenge does not replace a nonce already held.
    ParseAuthChallenge(&other, "Digest nonce=\"n2\", realm=\"r2\"");
    EXPECT_EQ(other.nonce, "n1");
    // "nonce" inside "cnonce" or "nextnonce" is not the nonce.
    AuthState tricky;
    ParseAuthChallenge(&tricky, "Digest cnonce=\"wrong\", nonce=\"right\"");
    EXPECT_EQ(tricky.nonce, "right");
}

TEST(DigestAuth, ResponsesMatchKnownAnswers) {
    // RFC 2617 3.5 for qop "auth"; the others computed independently (Python hashlib).
    AuthState state = Rfc2617State();
    EXPECT_EQ(DigestResponse(state, kMufasa, "GET", "/dir/index.html"),
              "6629fae49393a05397450978507c4ef1");
    state.qop = "auth-int";
    EXPECT_EQ(DigestResponse(state, kMufasa, "GET", "/dir/index.html"),
              "5e6610ecf9ba3017a4870ad48e3ad30b");
    state.qop.reset();
    EXPECT_EQ(DigestResponse(state, kMufasa, "GET", "/dir/index.html"),
              "670fd8c2df070c60b045671b8b24ff02");
    state = Rfc2617State();
    state.algorithm = "MD5-sess";
    EXPECT_EQ(DigestResponse(state, kMufasa, "GET", "/dir/index.html"),
              "8e3825c57e897f5a0dec6c2d4e5059d0");

    // RFC 7616 3.9.1, the MD5 example.
    AuthState rfc7616;
    ParseAuthChallenge(&rfc7616,
                       "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
                       "algorithm=MD5, nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
                       "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
    rfc7616.client_nonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
    rfc7616.nonce_count = 1;
    EXPECT_EQ(DigestResponse(rfc7616, {"Mufasa", "Circle of Life"}, "GET", "/dir/index.html"),
              "8ca523f5e9506fed4657c9700eebdbec");
}

TEST(DigestAuth, AuthorizationValueCountsAndKeepsTheSessionKey) {
    AuthState state = Rfc2617State();
    state.nonce_count = 0;
    state.algorithm = "MD5-sess";
    const std::string first = BuildAuthorization(&state, kMufasa, "GET", "/dir/index.html");
    const std::string cnonce = state.client_nonce;
    EXPECT_EQ(cnonce.size(), 32u);
    EXPECT_EQ(first,
              "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
              "response=\"" +
                  DigestResponse(state, kMufasa, "GET", "/dir/index.html") +
                  "\", algorithm=\"MD5-sess\", cnonce=\"" + cnonce +
                  "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", qop=\"auth\", "
                  "nc=\"00000001\"");
    const std::string session_key = state.session_ha1;
    EXPECT_EQ(session_key, Md5Hex(Md5Hex("Mufasa:testrealm@host.com:Circle Of Life") +
                                  ":dcd98b7102dd2f0e8b11d0f600bfb0c093:" + cnonce));

    const std::string second = BuildAuthorization(&state, kMufasa, "GET", "/dir/index.html");
    EXPECT_NE(second.find("nc=\"00000002\""), std::string::npos);
    EXPECT_NE(state.client_nonce, cnonce) << "with qop every request gets a new client nonce";
    EXPECT_EQ(state.session_ha1, session_key) << "the session key is made once";
}

TEST(DigestAuth, BasicWithoutNonceAndNothingForUnknownAlgorithms) {
    AuthState state;
    ParseAuthChallenge(&state, "Basic realm=\"WallyWorld\"");
    EXPECT_EQ(state.realm, "WallyWorld");
    EXPECT_EQ(BuildAuthorization(&state, {"Aladdin", "open sesame"}, "GET", "/"),
              "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");

    AuthState sha;
    ParseAuthChallenge(&sha, "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256");
    EXPECT_EQ(BuildAuthorization(&sha, kMufasa, "GET", "/"), "");
}

TEST(DigestAuth, AuthenticationInfoIsChecked) {
    const std::string good_rspauth = "376602cfd2f4e8e5e78b948a85263e85";
    struct Case {
        std::string value;
        bool accepted;
    } cases[] = {
        {"rspauth=\"" + good_rspauth + "\", cnonce=\"0a4f113b\", nc=00000001, qop=auth", true},
        {"qop=auth, rspauth=\"" + good_rspauth + "\"", true},
        {"rspauth=\"" + good_rspauth + "\", nextnonce=\"fresh\"", true},
        {"rspauth=\"00000000000000000000000000000000\"", false},
        {"rspauth=\"" + good_rspauth + "\", cnonce=\"other\"", false},
        {"rspauth=\"" + good_rspauth + "\", nc=00000002", false},
        {"nextnonce=\"fresh\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        AuthState state = Rfc2617State();
        EXPECT_EQ(CheckAuthenticationInfo(&state, c.value, kMufasa, "/dir/index.html"), c.accepted);
        const bool renewed = c.accepted && c.value.find("nextnonce") != std::string::npos;
        EXPECT_EQ(*state.nonce, renewed ? "fresh" : "dcd98b7102dd2f0e8b11d0f600bfb0c093");
    }
}

}  // namespace
