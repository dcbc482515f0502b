// The usage statistics of the app stay on the machine: each screen's page view, begun and
// ended, is a line in a log in the data folder. Nothing is sent anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/services/serial_worker.h"

namespace vexa {

class PageViewLog {
public:
    // Past this size the log starts again, keeping the previous one as "<name>.1".
    static constexpr std::uintmax_t kMaxBytes = 1 << 20;

    explicit PageViewLog(std::filesystem::path path);

    // "<seconds since 1970> begin <screen>" and "... end <screen>", written on a worker of
    // the log's own, in the order asked, so a screen shown is never held up by the disk. A log
    // that cannot be written loses the line; the app goes on.
    void beginLogPageView(const std::string& screen);
    void endLogPageView(const std::string& screen);

    // Returns once every line asked for before is written.
    void waitForWrites();

    const std::filesystem::path& path() const { return path_; }

private:
    void append(const char* event, const std::string& screen);
    void write(const std::string& line);

    const std::filesystem::path path_;
    SerialWorker writer_;  // the only writer, so lines never interleave; ends first
};

}  // namespace vexa
