#include "data/play_item.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "data/media_address.h"

namespace vexa {

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsHlvSegment(std::string_view url) {
    const size_t slash = url.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() < 3) {
        return false;
    }
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(extension[0]) == 'h' && lower(extension[1]) == 'l' && lower(extension[2]) == 'v';
}

// The longest a segment is taken to last: a day. Lengths come from the portal's answer.
constexpr int kMaxLengthMs = 24 * 3600 * 1000;

// The address an item's text stands for: surrounding blanks and line breaks dropped, and
// only when what is left is one http or https address that cannot end its playlist line
// early or add lines of its own; empty otherwise.
std::string_view SegmentAddress(std::string_view url) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!url.empty() && blank(url.front())) {
        url.remove_prefix(1);
    }
    while (!url.empty() && blank(url.back())) {
        url.remove_suffix(1);
    }
    return isWebAddress(url) ? url : std::string_view();
}

}  // namespace

std::string PlayItem::m3u8Text(const std::vector<PlayItem>& items, int64_t& duration) {
    duration = 0;
    std::string lines;
    bool hlv = false;
    for (const auto& item : items) {
        const std::string_view url = SegmentAddress(item.url);
        if (url.empty()) {
            continue;
        }
        if (lines.empty()) {
            hlv = IsHlvSegment(url);
        }
        const int length = std::clamp(item.length, 0, kMaxLengthMs);
        lines += "#EXTINF:" + std::to_string(length / 1000) + ",\n";
        lines += std::string(url) + "\n";
        duration += length;
    }
    if (lines.empty()) {
        return {};
    }
    return std::string("#EXTM3U\n") + (hlv ? "#EXT-TAVO-SEEKMODE:vexahlv\n" : "") + lines +
           "#EXT-X-ENDLIST";
}

std::optional<std::filesystem::path> PlayItem::toM3U8File(
    const std::vector<PlayItem>& items, int videoId, int64_t& duration,
    const std::filesystem::path& videoCachePath) {
    const std::string text = m3u8Text(items, duration);
    if (text.empty()) {
        return std::nullopt;
    }
    const std::string id = std::to_string(videoId);
    const std::filesystem::path folder = videoCachePath / id;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        return std::nullopt;
    }
    const std::filesystem::path path = folder / (id + ".m3u8");
    if (ReadFile(path) == text) {
        return path;
    }
    // A play list that changed (one that was broken and is sound now) replaces the file.
    // Written beside and renamed into place, so a half-written playlist never appears under
    // the final name.
    const std::filesystem::path partial = folder / (id + ".m3u8.part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::filesystem::remove(partial, ec);
            return std::nullopt;
        }
    }
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return std::nullopt;
    }
    return path;
}

}  // namespace vexa
