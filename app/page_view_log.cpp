#include "app/page_view_log.h"

#include <ctime>
#include <fstream>

namespace vexa {

PageViewLog::PageViewLog(std::filesystem::path path) : path_(std::move(path)) {}

void PageViewLog::beginLogPageView(const std::string& screen) {
    append("begin", screen);
}

void PageViewLog::endLogPageView(const std::string& screen) {
    append("end", screen);
}

void PageViewLog::append(const char* event, const std::string& screen) {
    std::lock_guard lock(lock_);
    std::error_code error;
    if (std::filesystem::file_size(path_, error) >= kMaxBytes && !error) {
        std::filesystem::rename(path_, path_.string() + ".1", error);
    }
    std::filesystem::create_directories(path_.parent_path(), error);
    std::ofstream out(path_, std::ios::app);
    // A screen name is one line: a line break in it would forge a second entry.
    std::string name = screen;
    for (char& c : name) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    out << static_cast<long long>(std::time(nullptr)) << ' ' << event << ' ' << name << '\n';
}

}  // namespace vexa
