// The usage statistics of the app stay on the machine: each screen's page view, begun and
// ended, is a line in a log in the data folder. Nothing is sent anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace vexa {

class PageViewLog {
public:
    // Past this size the log starts again, keeping the previous one as "<name>.1".
    static constexpr std::uintmax_t kMaxBytes = 1 << 20;

    explicit PageViewLog(std::filesystem::path path);

    // "<seconds since 1970> begin <screen>" and "... end <screen>". A log that cannot be
    // written loses the line; the app goes on.
    void beginLogPageView(const std::string& screen);
    void endLogPageView(const std::string& screen);

    const std::filesystem::path& path() const { return path_; }

private:
    void append(const char* event, const std::string& screen);

    const std::filesystem::path path_;
    std::mutex lock_;  // one writer at a time, so lines never interleave
};

}  // namespace vexa
