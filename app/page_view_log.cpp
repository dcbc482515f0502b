/*
 * Turns each begin or end call into one timestamped line and appends it to a single log file from
 * a serial worker of the log's own. append builds the line on the caller's thread and posts it;
 * write runs on the worker, rotates the file once it reaches kMaxBytes, then appends.
 * waitForWrites posts a marker behind those lines and blocks until the worker reaches it.
 */
#include "app/page_view_log.h"

#include <ctime>
#include <fstream>
#include <future>
#include <string>

namespace vexa {

PageViewLog::PageViewLog(std::filesystem::path path) : path_(std::move(path)) {}

void PageViewLog::beginLogPageView(const std::string& screen) {
    append("begin", screen);
}

void PageViewLog::endLogPageView(const std::string& screen) {
    append("end", screen);
}

void PageViewLog::append(const char* event, const std::string& screen) {
    // A screen name is one line: a line break in it would forge a second entry.
    std::string name = screen;
    for (char& c : name) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::string line = std::to_string(static_cast<long long>(std::time(nullptr))) + ' ' + event +
                       ' ' + name + '\n';
    // The line is moved into the task, which runs on writer_ after append has returned.
    writer_.post([this, line = std::move(line)] { write(line); });
}

void PageViewLog::write(const std::string& line) {
    std::error_code error;
    // If the size cannot be read, as for a file not yet made, error is set and no rename is tried;
    // a rename replaces an older ".1".
    if (std::filesystem::file_size(path_, error) >= kMaxBytes && !error) {
        std::filesystem::rename(path_, path_.string() + ".1", error);
    }
    // Failures land in error instead of throwing, so the append below is still tried.
    std::filesystem::create_directories(path_.parent_path(), error);
    // A temporary stream opened for appending; if it cannot open, the line is dropped without a
    // report.
    std::ofstream(path_, std::ios::app) << line;
}

void PageViewLog::waitForWrites() {
    std::promise<void> written;
    // The worker runs tasks in order, so this marker runs only after every line posted before it;
    // written lives on this stack until the wait returns.
    writer_.post([&written] { written.set_value(); });
    written.get_future().wait();
}

}  // namespace vexa
