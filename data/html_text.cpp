#include "data/html_text.h"

#include <algorithm>
#include <cstring>

namespace vexa {

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// The text being cleaned, kept as a gap buffer: s[0, kept) is final, s[rest, end) still to
// be cleaned, and the removed spans leave the gap between them. Removing a span then costs
// only the bytes moved in front of it, and each byte moves at most once (or a constant
// number of times), so the whole cleaning stays linear.
class MarkupStripper {
public:
    explicit MarkupStripper(std::string text) : s_(std::move(text)) {}

    std::string Run() {
        while (Step()) {
        }
        Compact();
        return std::move(s_);
    }

private:
    // Where a marker starts: in the final part's last three bytes joined with the rest (a
    // four-byte marker formed when a span between them was removed), or in the rest.
    struct Found {
        bool found = false;
        size_t tail = 0;  // > 0: starts this many bytes before the end of the final part
        size_t at = 0;    // otherwise its index in s_
        size_t Logical(size_t kept, size_t rest) const {
            return tail > 0 ? kept - tail : at - rest + kept;
        }
    };

    bool Step() {
        size_t lt = std::string::npos;
        if (!no_lt_) {
            lt = s_.find('<', rest_);
            if (lt == std::string::npos) {
                no_lt_ = true;
                Restart();
            }
        }
        size_t gt = std::string::npos;
        if (!no_gt_) {
            gt = s_.find('>', rest_);
            if (gt == std::string::npos) {
                no_gt_ = true;
                Restart();
                lt = no_lt_ ? lt : s_.find('<', rest_);
            }
        }
        const Found open = no_lt_ ? FindMarker("&lt;") : Found{true, 0, lt};
        const Found close = no_gt_ ? FindMarker("&gt;") : Found{true, 0, gt};
        if (!open.found || !close.found ||
            close.Logical(kept_, rest_) < open.Logical(kept_, rest_)) {
            return false;
        }
        if (open.tail > 0) {
            // The opening marker began in the final part: hand those bytes back to the rest
            // and look again.
            std::memmove(&s_[rest_ - open.tail], &s_[kept_ - open.tail], open.tail);
            rest_ -= open.tail;
            kept_ -= open.tail;
            return true;
        }
        const size_t close_length = no_gt_ ? 4 : 1;
        std::memmove(&s_[kept_], &s_[rest_], open.at - rest_);
        kept_ += open.at - rest_;
        rest_ = close.at + close_length;
        return true;
    }

    Found FindMarker(std::string_view marker) const {
        for (size_t tail = std::min<size_t>(3, kept_); tail > 0; --tail) {
            const size_t from_rest = marker.size() - tail;
            if (s_.size() - rest_ < from_rest) {
                continue;
            }
            if (std::string_view(s_).substr(kept_ - tail, tail) == marker.substr(0, tail) &&
                std::string_view(s_).substr(rest_, from_rest) == marker.substr(tail)) {
                return Found{true, tail, 0};
            }
        }
        const size_t at = s_.find(marker, rest_);
        return at == std::string::npos ? Found{} : Found{true, 0, at};
    }

    void Compact() {
        s_.erase(kept_, rest_ - kept_);
        rest_ = kept_;
    }

    // The markers looked for changed: the final part may hold the new ones, so the whole
    // text is to be searched again.
    void Restart() {
        Compact();
        kept_ = 0;
        rest_ = 0;
    }

    std::string s_;
    size_t kept_ = 0;
    size_t rest_ = 0;
    bool no_lt_ = false;
    bool no_gt_ = false;
};

}  // namespace

std::string stripHtml(std::string_view text) {
    std::string replaced = ReplaceAll(text, "&amp;", "&");
    replaced = ReplaceAll(replaced, "&nbsp;", " ");
    replaced = ReplaceAll(replaced, "&quot;", "\"");
    return MarkupStripper(std::move(replaced)).Run();
}

}  // namespace vexa
