// The entry parsers of the played formats.
#pragma once

#include <string>
#include <vector>

#include "engine/subtitle/subtitle_entry.h"

// SubRip (comma or dot) and SubViewer: a time line, then the text lines up to an empty line.
void ParseTimeLineSubtitles(const std::vector<std::string>& lines, int id,
                            std::vector<SubtitleEntry>* out);
// SSA and ASS "Dialogue:" lines; the entries are then put in start order.
void ParseSsaSubtitles(const std::vector<std::string>& lines, int id,
                       std::vector<SubtitleEntry>* out);

// Milliseconds for a decimal fraction written with `digits` digits ("5" tenths, "50"
// hundredths, "500" thousandths).
int64_t FractionMilliseconds(int64_t value, int digits);
