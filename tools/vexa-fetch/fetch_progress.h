// The one progress line vexa-fetch keeps on a terminal.
#pragma once

#include <cstdint>
#include <string>

// "42%  12.3 MB  1.5 MB/s"
std::string FormatProgress(int percent, int64_t bytes, int64_t bytes_per_second);
std::string FormatBytes(int64_t bytes);

// Redraws the line on stderr, at most once a second unless forced; nothing when stderr is
// not a terminal or the line is switched off.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled);
    void Update(const std::string& text, bool force);
    // Ends the line so that the next message starts on its own.
    void Finish();

private:
    bool enabled_;
    bool shown_ = false;
    uint64_t last_us_ = 0;
};
