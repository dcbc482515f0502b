/*
 * Formats byte counts and download progress, and keeps a single status line on stderr that redraws
 * itself in place. ProgressLine draws only on a terminal, throttles redraws with os_clock_us, and
 * Finish closes the line so later output starts fresh.
 */
#include "tools/vexa-fetch/fetch_progress.h"

#include <unistd.h>

#include <cstdio>

#include "engine/base/os_time.h"

std::string FormatBytes(int64_t bytes) {
    char text[32];
    const double value = static_cast<double>(bytes);
    // Units are decimal: 1,500,000 prints as "1.5 MB", while 999 prints as "999 B".
    if (bytes >= 1000 * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
    } else if (bytes >= 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    } else if (bytes >= 1000) {
        std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    }
    return text;
}

std::string FormatProgress(int percent, int64_t bytes, int64_t bytes_per_second) {
    char text[96];
    std::snprintf(text, sizeof text, "%3d%%  %s  %s/s", percent, FormatBytes(bytes).c_str(),
                  FormatBytes(bytes_per_second).c_str());
    return text;
}

ProgressLine::ProgressLine(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Update(const std::string& text, bool force) {
    const uint64_t now = os_clock_us();
    // The first update always draws, and force skips the one-second spacing so the final state is
    // never dropped.
    if (!enabled_ || (!force && shown_ && now - last_us_ < 1000000)) {
        return;
    }
    last_us_ = now;
    shown_ = true;
    // The carriage return goes back to the start of the line and the ESC [K sequence clears what
    // remains, so a shorter text leaves no old tail behind.
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
}

void ProgressLine::Finish() {
    if (shown_) {
        std::fputc('\n', stderr);
        shown_ = false;
    }
}
