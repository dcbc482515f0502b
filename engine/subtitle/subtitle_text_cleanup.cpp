/*
 * Turns the raw text of a subtitle entry into what the overlay shows. For SSA and ASS it skips the
 * leading fields, strips override blocks and unescapes "\N", "\{" and "\}". For plain text it
 * strips brace blocks and angle-bracket tags. Both cleaners use ClosingFinder, which caches the
 * next closing character, so repeated openers with no closer cost a single search.
 */
#include "engine/subtitle/subtitle_text_cleanup.h"

namespace {

// Only the first eight commas are counted, so commas inside the dialogue text itself stay in the
// output.
constexpr int kSsaFieldsBeforeText = 8;

// The next `closing` at or after a position, remembering the last answer so that a long
// text full of unclosed openers is still read in one pass.
class ClosingFinder {
public:
    ClosingFinder(std::string_view text, char closing) : text_(text), closing_(closing) {}
    size_t From(size_t i) {
        // A cached answer holds while it is still at or after i. A cached npos also holds, since
        // no closer can exist past a point where none was found. For "{a{b}" asked at 0 and then
        // at 2, one search finds 4 and serves both calls.
        if (!known_ || (found_ != std::string_view::npos && found_ < i)) {
            found_ = text_.find(closing_, i);
            known_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    char closing_;
    bool known_ = false;
    size_t found_ = std::string_view::npos;
};

}  // namespace

std::string CleanSsaSubtitleText(std::string_view text) {
    size_t start = 0;
    for (int comma = 0; comma < kSsaFieldsBeforeText; ++comma) {
        const size_t at = text.find(',', start);
        if (at == std::string_view::npos) {
            return {};  // not a dialogue text: nothing to show
        }
        start = at + 1;
    }
    ClosingFinder braces(text, '}');
    std::string out;
    out.reserve(text.size() - start);
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash only escapes N, { or }; any other backslash is copied as is, so "\{" gives a
        // literal brace that opens no block.
        if (c == '\\' && i + 1 < text.size() &&
            (text[i + 1] == 'N' || text[i + 1] == '{' || text[i + 1] == '}')) {
            out += text[i + 1] == 'N' ? '\n' : text[i + 1];
            ++i;
        } else if (c == '{' && braces.From(i) != std::string_view::npos) {
            i = braces.From(i);
        } else {
            out += c == '\t' ? ' ' : c;
        }
    }
    return out;
}

std::string CleanPlainSubtitleText(std::string_view text) {
    ClosingFinder braces(text, '}');
    ClosingFinder angles(text, '>');
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An opener with no closer anywhere after it stays in the output, so "a < b" keeps its
        // "<".
        const size_t close = c == '{'   ? braces.From(i)
                             : c == '<' ? angles.From(i)
                                        : std::string_view::npos;
        if (close != std::string_view::npos) {
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}
