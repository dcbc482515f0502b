/*
 * Turns vexa-play's argument list into a PlayOptions and holds the usage text printed for it.
 * parse_play_options reads the arguments left to right. Flags are set directly, and option values
 * go to small parsers that accept only whole non-negative integers, a WxH size or a rate within
 * the engine's range. It stops at the first problem, leaving a message in `error`, and it requires
 * exactly one positional argument, the URL or file.
 */
#include "tools/vexa-play/play_options.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/player/rate_clock.h"

const char kPlayUsage[] =
    "usage: vexa-play [options] URL-OR-FILE\n"
    "  --headless            no window: draw off-screen (EGL) and play audio to no device\n"
    "  --no-draw             headless, and the pictures are not drawn at all\n"
    "  --hidden              pictures off: the sound plays and no picture is decoded\n"
    "  --start MS            start at MS milliseconds\n"
    "  --seek MS[@AT_MS]     seek to MS once AT_MS of playback has passed (default 0)\n"
    "  --events              print each engine event: event CODE VALUE MONOTONIC_MS\n"
    "  --frame-md5           print each shown frame: TIME_MS MD5 (ffmpeg's framemd5 digest)\n"
    "  --fast                decode as fast as possible, without pacing\n"
    "  --speed RATE          play at RATE times the normal speed (0.5 to 2), keeping the pitch\n"
    "  --threads N           video decoding threads (0: as many as the decoder likes)\n"
    "  --duration-limit MS   stop after MS of playback\n"
    "  --open-timeout MS     give up when opening network media takes longer (default 30000)\n"
    "  --capture FILE.png    write the first frame shown (after the --seek) as PNG\n"
    "  --size WxH            the window's size (default: the video's own, within the screen)\n"
    "  --progress            show position, duration and buffering on standard error\n"
    "  --cache DIR           playlists: cache the segments in DIR (default: the user's cache)\n"
    "  --no-network          playlists: play only what the cache already holds\n"
    "  --subtitle FILE       show a subtitle file (with --events: subtitle MS DURATION TEXT)\n"
    "An .m3u8 address or a playlist file plays as one timeline through the segment cache;\n"
    "a local HLS folder (segments beside its playlist) plays as it stands.\n"
    "  --help, --version\n"
    "keys in the window: space pauses, left/right seek 10 s, q quits\n";

namespace {

// Accepts only a complete decimal integer of zero or more: "250" gives 250, while "", "12ms", "-5"
// and "+5" fail, the last because from_chars takes no plus sign. On false, *value may already hold
// a partly parsed number.
bool ParseCount(std::string_view text, int64_t* value) {
    const char* end = text.data() + text.size();
    const auto [rest, code] = std::from_chars(text.data(), end, *value);
    return code == std::errc() && rest == end && *value >= 0;
}

// WIDTHxHEIGHT, each from 1 to 16384 pixels.
bool ParseSize(std::string_view text, int* width, int* height) {
    // Splits at the first 'x', so "1280x720" gives 1280 and 720, while "1280X720", "1280x", "x720"
    // and "1x2x3" fail because one side is not a whole count.
    const size_t x = text.find('x');
    int64_t w = 0;
    int64_t h = 0;
    if (x == std::string_view::npos || !ParseCount(text.substr(0, x), &w) ||
        !ParseCount(text.substr(x + 1), &h) || w < 1 || h < 1 || w > 16384 || h > 16384) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// The same whole-string rule for a floating-point rate: "1.25" passes, while "1.25x" fails, as
// does any value outside kMinPlaybackRate..kMaxPlaybackRate.
bool ParseRate(std::string_view text, double* rate) {
    const char* end = text.data() + text.size();
    const auto [rest, code] = std::from_chars(text.data(), end, *rate);
    return code == std::errc() && rest == end && *rate >= kMinPlaybackRate &&
           *rate <= kMaxPlaybackRate;
}

}  // namespace

bool parse_play_options(int argc, char** argv, PlayOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Any following argument counts as a value, even one starting with "--", so "--cache
        // --fast" names a cache folder "--fast".
        const bool has_value = i + 1 < argc;
        // Sets the "needs a value" message when the option is the last argument; every caller
        // returns false on it.
        auto need_value = [&](std::string_view name) {
            if (!has_value) {
                *error = std::string(name) + " needs a value";
            }
            return has_value;
        };
        if (arg == "--headless") {
            options->headless = true;
        } else if (arg == "--no-draw") {
            options->headless = true;
            options->no_draw = true;
        } else if (arg == "--hidden") {
            options->hidden = true;
        } else if (arg == "--events") {
            options->events = true;
        } else if (arg == "--frame-md5") {
            options->frame_md5 = true;
        } else if (arg == "--progress") {
            options->progress = true;
        } else if (arg == "--no-network") {
            options->no_network = true;
        } else if (arg == "--cache" || arg == "--subtitle") {
            if (!need_value(arg)) {
                return false;
            }
            (arg == "--cache" ? options->cache_dir : options->subtitle_path) = argv[++i];
        } else if (arg == "--fast") {
            options->fast = true;
        } else if (arg == "--start" || arg == "--duration-limit" || arg == "--threads" ||
                   arg == "--open-timeout") {
            if (!need_value(arg)) {
                return false;
            }
            int64_t value = 0;
            // ++i moves past the value before parsing, so the error message's argv[i] is that same
            // value.
            if (!ParseCount(argv[++i], &value)) {
                *error = std::string(arg) + " takes a number, not '" + argv[i] + "'";
                return false;
            }
            if (arg == "--start") {
                options->start_ms = value;
            } else if (arg == "--threads") {
                options->threads = static_cast<int>(value);
            } else if (arg == "--open-timeout") {
                options->open_timeout_ms = value;
            } else {
                options->duration_limit_ms = value;
            }
        } else if (arg == "--seek") {
            if (!need_value(arg)) {
                return false;
            }
            const std::string_view value = argv[++i];
            // "5000@2000" seeks to 5 s once 2 s have played; "5000" has no '@', so substr(0, npos)
            // is the whole text and seek_at_ms keeps its default. "5000@" fails on the empty
            // count.
            const size_t at = value.find('@');
            if (!ParseCount(value.substr(0, at), &options->seek_ms) ||
                (at != std::string_view::npos &&
                 !ParseCount(value.substr(at + 1), &options->seek_at_ms))) {
                *error = "--seek takes MS or MS@AT_MS, not '" + std::string(value) + "'";
                return false;
            }
        } else if (arg == "--speed") {
            if (!need_value(arg)) {
                return false;
            }
            if (!ParseRate(argv[++i], &options->speed)) {
                *error = "--speed takes a rate from 0.5 to 2, not '" + std::string(argv[i]) + "'";
                return false;
            }
        } else if (arg == "--size") {
            if (!need_value(arg)) {
                return false;
            }
            if (!ParseSize(argv[++i], &options->window_width, &options->window_height)) {
                *error = "--size takes WIDTHxHEIGHT in pixels, not '" + std::string(argv[i]) + "'";
                return false;
            }
        } else if (arg == "--capture") {
            if (!need_value(arg)) {
                return false;
            }
            options->capture_path = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + std::string(arg);
            return false;
        } else if (options->url.empty()) {
            options->url = arg;
        } else {
            *error = "only one URL or file can be played";
            return false;
        }
    }
    // Checked after the loop, so options may come before or after the URL.
    if (options->url.empty()) {
        *error = "no URL or file given";
        return false;
    }
    return true;
}
