/*
 * Classifies the address vexa-play is given and derives a per-address cache folder. For local
 * files it reads only the first lines; remote addresses are judged by their text alone.
 */
#include "tools/vexa-play/media_kind.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/net/md5.h"

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool looks_like_playlist(const std::string& url) {
    // The query and fragment are cut off first, so "a.m3u8?x=1" still counts as a playlist.
    const std::string path = url.substr(0, url.find_first_of("?#"));
    if (EndsWith(path, ".m3u8") || EndsWith(path, ".M3U8")) {
        return true;
    }
    if (url.find("://") != std::string::npos) {
        return false;
    }
    std::ifstream file(url, std::ios::binary);
    std::string first_line;
    std::getline(file, first_line);
    // rfind with position 0 is a prefix test; a file that is missing or empty gives an empty line,
    // which returns false.
    return first_line.rfind("#EXTM3U", 0) == 0 || first_line.rfind("#TAVO-PLAYLIST", 0) == 0;
}

bool is_local_hls_folder(const std::string& url) {
    if (url.find("://") != std::string::npos) {
        return false;
    }
    std::ifstream file(url, std::ios::binary);
    std::string line;
    if (!std::getline(file, line) || line.rfind("#EXTM3U", 0) != 0) {
        return false;
    }
    while (std::getline(file, line)) {
        // Strips the carriage return from CRLF lines so the URL test sees the bare entry.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The first entry that is neither empty nor a '#' line decides the result: an entry
        // without "://" is a local path.
        if (!line.empty() && line[0] != '#') {
            return line.find("://") == std::string::npos;
        }
    }
    return false;
}

std::string default_cache_dir(const std::string& url) {
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CACHE_HOME is used when set and non-empty; otherwise $HOME/.cache, or /tmp/.cache when
    // HOME is unset.
    std::filesystem::path base =
        cache_home != nullptr && *cache_home != '\0'
            ? std::filesystem::path(cache_home)
            : std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache";
    // Hashing the whole address sends the same URL to the same folder on every run, which lets a
    // later run resume.
    return (base / "vexavideo" / "vexa-play" / Md5Hex(url)).string();
}
