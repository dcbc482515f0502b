// Where the microblog service lives and how this application introduces itself to it. The
// application fills it at launch (from its configuration file); the defaults are the values
// the client shipped with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexa {

struct MicroblogConfig {
    // Scheme, host and optional port of the service, no trailing slash. HTTPS in production;
    // the stand-in service may run on plain HTTP on loopback.
    std::string serviceBase = "https://127.0.0.1:8443";
    std::string appKey = "9130527461";
    std::string appSecret = "3a9d0e6b1f7c2d8e4b5a0c9f6e1d7b2a";
    // Where the authorize page sends the browser back: the portal's home page.
    std::string redirectUri = "http://127.0.0.1:8080/";
    // Empty: "vexaplumosso.<app key>://".
    std::string ssoCallbackScheme;
    // Tablet-class devices try the service application's tablet edition first.
    bool tabletDevice = false;
    // A PEM file of certificate authorities to trust instead of the system's (tests, private
    // deployments). Empty: the system's store.
    std::string caFile;
};

// The microblog keys of the client configuration file ("microblogServiceBase",
// "microblogAppKey", "microblogAppSecret", "microblogRedirectUri", "microblogCaFile"); absent
// keys keep the shipped values. `path` as the portal's settings find theirs: the --config file,
// else the default file when it exists. Throws ConfigError for a file it cannot read.
MicroblogConfig loadMicroblogConfig(const std::optional<std::filesystem::path>& path);

}  // namespace vexa
