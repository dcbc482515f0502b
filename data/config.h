// Where the portal's services live and the keys their addresses carry. Every value has a
// built-in default; a JSON file overrides any of them, so a deployment (or the stand-in
// portal of the demo) can point the client elsewhere without a rebuild.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace vexa {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DataConfig {
    // Base address of each service: scheme, host and optional port, no trailing slash.
    std::string listService = "http://127.0.0.1:8080";
    std::string videoSite = "http://127.0.0.1:8080";
    std::string musicService = "http://127.0.0.1:8080";
    std::string rankingServiceA = "http://127.0.0.1:8080";
    std::string rankingServiceB = "http://127.0.0.1:8080";
    std::string openPlatform = "http://127.0.0.1:8080";
    std::string playAddressService = "http://127.0.0.1:8080";
    std::string recommendationService = "http://127.0.0.1:8080";
    std::string commentService = "http://127.0.0.1:8080";
    std::string liveService = "http://127.0.0.1:8080";
    std::string hostedAdminService = "http://127.0.0.1:8080";
    std::string hostedStorage = "http://127.0.0.1:8080";
    std::string searchService = "http://127.0.0.1:8080";
    std::string upgradeService = "http://127.0.0.1:8080";
    // The upload partner serves its clip list on a port of its own and the streams on the
    // host's default port.
    std::string uploadPartnerService = "http://127.0.0.1";
    int uploadListPort = 8000;
    // The store page of the maker's upload app, offered when it is not installed; empty
    // offers nothing to open.
    std::string uploadAppStorePage;

    // Application keys the open platform and the comment service expect in their queries.
    std::string playListAppKey = "9052716483";
    std::string liveListAppKey = "8520914736";
    std::string liveSportsAppKey = "6185047361";
    std::string commentSourceKey = "5720461938";

    // Tablet-class devices ask for the larger programme thumbnails.
    bool tabletDevice = false;

    // $XDG_CONFIG_HOME/vexavideo/config.json, or ~/.config/vexavideo/config.json; none when
    // neither variable is set.
    static std::optional<std::filesystem::path> defaultPath();

    // Reads the file at `path`: keys it does not name keep their defaults, unknown keys are
    // ignored. Throws ConfigError naming the file and the problem when it cannot be read, is
    // not a JSON object, or gives a known key a value of the wrong kind.
    static DataConfig load(const std::filesystem::path& path);

    // `explicitPath` when given (a --config argument), else the default file when it exists,
    // else the built-in values. An explicit file that does not exist is an error.
    static DataConfig loadFrom(const std::optional<std::filesystem::path>& explicitPath);
};

}  // namespace vexa
