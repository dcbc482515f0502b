#include "data/play_item.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace vexa {

namespace {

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

}  // namespace

std::string PlayItem::m3u8Text(const std::vector<PlayItem>& items, int64_t& duration) {
    duration = 0;
    if (items.empty()) {
        return {};
    }
    std::string text = "#EXTM3U\n";
    if (IsHlvSegment(items.front().url)) {
        text += "#EXT-TAVO-SEEKMODE:vexahlv\n";
    }
    for (const auto& item : items) {
        text += "#EXTINF:" + std::to_string(item.length / 1000) + ",\n";
        text += item.url + "\n";
        duration += item.length;
    }
    text += "#EXT-X-ENDLIST";
    return text;
}

std::optional<std::filesystem::path> PlayItem::toM3U8File(
    const std::vector<PlayItem>& items, int videoId, int64_t& duration,
    const std::filesystem::path& videoCachePath) {
    const std::string text = m3u8Text(items, duration);
    const std::string id = std::to_string(videoId);
    const std::filesystem::path folder = videoCachePath / id;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        return std::nullopt;
    }
    const std::filesystem::path path = folder / (id + ".m3u8");
    if (std::filesystem::exists(path, ec)) {
        return path;
    }
    // Written beside and renamed into place: a playlist that exists is never rewritten, so a
    // half-written one must never appear under the final name.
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
