// Whether a location names something on the network (http or https) rather than a path.
#pragma once

#include <strings.h>

#include <string_view>

inline bool IsRemoteUrl(std::string_view url) {
    const auto starts = [url](std::string_view scheme) {
        return url.size() >= scheme.size() &&
               strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
    };
    return starts("http://") || starts("https://");
}
