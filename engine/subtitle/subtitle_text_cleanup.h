// What the overlay shows of an entry's text.
#pragma once

#include <string>
#include <string_view>

// SSA and ASS: the fields before the text (up to the eighth comma) go, so do override
// blocks ("{...}"); "\N" becomes a line break, a tab a space, "\{" and "\}" braces.
std::string CleanSsaSubtitleText(std::string_view text);
// Plain text: brace blocks and angle-bracket tags go.
std::string CleanPlainSubtitleText(std::string_view text);
