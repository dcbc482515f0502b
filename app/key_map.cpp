/*
 * Lists the player's actions with their default keys, and builds a KeyMap from a JSON object that
 * maps action names to key lists. load checks the file's size and reading, hands the text to
 * fromJson, and on any refusal falls back to the defaults with a message in error. fromJson starts
 * from the defaults, so actions the file leaves out keep their keys, and it records each set
 * action's line for messages.
 */
#include "app/key_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vexa {
namespace {

// A key map is a few hundred bytes; anything much larger is no key map.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// The line (from 1) of the byte at `offset`.
size_t lineAt(const std::string& text, size_t offset) {
    // Clamped, so an offset past the end counts every line.
    offset = std::min(offset, text.size());
    return 1 + static_cast<size_t>(
                   std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The line where `"name"` first appears as a key of the object.
size_t lineOfName(const std::string& text, const std::string& name) {
    const size_t found = text.find("\"" + name + "\"");
    return found == std::string::npos ? 1 : lineAt(text, found);
}

}  // namespace

const std::vector<PlayerActionInfo>& playerActions() {
    // The name column is what a key map file uses. The vector is built once and shared.
    static const std::vector<PlayerActionInfo> actions = {
        {PlayerAction::kPlayPause,
         "play_pause",
         "暂停 / 播放",
         {"Space", "Media Play", "Media Pause", "Toggle Media Play/Pause"}},
        {PlayerAction::kSeekForward, "seek_forward", "前进 10 秒", {"Right"}},
        {PlayerAction::kSeekBack, "seek_back", "后退 10 秒", {"Left"}},
        {PlayerAction::kVolumeUp, "volume_up", "音量加大", {"Up"}},
        {PlayerAction::kVolumeDown, "volume_down", "音量减小", {"Down"}},
        {PlayerAction::kClose, "close", "退出播放", {"Esc", "Back"}},
        {PlayerAction::kNext, "next", "下一个视频", {"Media Next", "N"}},
        {PlayerAction::kPrevious, "previous", "上一个视频", {"Media Previous", "P"}},
        {PlayerAction::kSpeedUp, "speed_up", "加快播放", {"]"}},
        {PlayerAction::kSpeedDown, "speed_down", "减慢播放", {"["}},
        {PlayerAction::kSpeedReset, "speed_reset", "正常速度", {"="}},
        {PlayerAction::kHoldFast, "hold_fast", "按住时 2 倍速播放", {"L"}},
        {PlayerAction::kShowKeys, "show_keys", "显示按键列表", {"?", "F1"}},
    };
    return actions;
}

KeyMap::KeyMap() {
    for (const PlayerActionInfo& info : playerActions()) {
        // Every action in the table gets its defaults here, which is why keysOf can use at for any
        // of them.
        keys_[info.action] = info.defaults;
    }
}

const std::vector<std::string>& KeyMap::keysOf(PlayerAction action) const {
    return keys_.at(action);
}

size_t KeyMap::lineOf(PlayerAction action) const {
    const auto found = lines_.find(action);
    // 0 means no file set this action's keys.
    return found != lines_.end() ? found->second : 0;
}

double steppedRate(double rate, int steps) {
    const auto* first = std::begin(kPlaybackRates);
    const auto* last = std::end(kPlaybackRates);
    // The offered speed nearest the one given.
    const auto* at = std::min_element(first, last, [rate](double a, double b) {
        return std::abs(a - rate) < std::abs(b - rate);
    });
    // Stepping past either end stops at the first or last offered speed.
    const long index = std::clamp<long>((at - first) + steps, 0, (last - first) - 1);
    return first[index];
}

std::optional<KeyMap> KeyMap::fromJson(const std::string& text, std::string* error) {
    const auto fail = [error](size_t line, const std::string& why) -> std::optional<KeyMap> {
        if (error != nullptr) {
            *error = "line " + std::to_string(line) + ": " + why;
        }
        return std::nullopt;
    };
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& parse) {
        // The parser's byte is stepped back one (kept at 0 when it is 0) before its line is
        // counted. Its message is cut to 120 characters.
        return fail(lineAt(text, parse.byte > 0 ? parse.byte - 1 : 0),
                    "not valid JSON (" + std::string(parse.what()).substr(0, 120) + ")");
    }
    // A document that parses but is an array, string or number is refused.
    if (!document.is_object()) {
        return fail(1, "the key map is an object of actions to lists of keys");
    }
    KeyMap map;
    for (const auto& item : document.items()) {
        const std::string& name = item.key();
        const nlohmann::json& keys = item.value();
        const auto info = std::find_if(playerActions().begin(), playerActions().end(),
                                       [&](const PlayerActionInfo& a) { return name == a.name; });
        if (info == playerActions().end()) {
            return fail(lineOfName(text, name), "unknown action \"" + name + "\"");
        }
        if (!keys.is_array()) {
            return fail(lineOfName(text, name), "the keys of \"" + name + "\" are not a list");
        }
        std::vector<std::string> names;
        for (const nlohmann::json& key : keys) {
            // An empty list is accepted and leaves the action with no keys. An empty or non-string
            // key name refuses the whole file.
            if (!key.is_string() || key.get<std::string>().empty()) {
                return fail(lineOfName(text, name), "a key of \"" + name + "\" is not a key name");
            }
            names.push_back(key.get<std::string>());
        }
        // Every failure returns before this point, so a file is taken whole or not at all.
        map.keys_[info->action] = std::move(names);
        map.lines_[info->action] = lineOfName(text, name);
    }
    return map;
}

KeyMap KeyMap::load(const std::filesystem::path& path, std::string* error) {
    std::error_code missing;
    // A missing file, or one whose existence cannot be checked, gives the defaults and leaves
    // error untouched.
    if (!std::filesystem::exists(path, missing)) {
        return {};
    }
    const auto refused = [&](const std::string& why) {
        if (error != nullptr) {
            *error = path.string() + ": " + why + "; the default keys are used";
        }
        return KeyMap{};
    };
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // The size is checked before reading, so a file over 64 KiB is never read.
    if (sizeError || size > kMaxFileBytes) {
        return refused(sizeError ? sizeError.message() : "too large for a key map");
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
        return refused("cannot be read");
    }
    std::string why;
    if (std::optional<KeyMap> map = fromJson(text.str(), &why)) {
        return *map;
    }
    return refused(why);
}

std::filesystem::path KeyMap::defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is used. Otherwise the path is under HOME, or under / when
    // HOME is unset.
    if (config != nullptr && *config == '/') {
        return std::filesystem::path(config) / "vexavideo" / "keys.json";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".config" / "vexavideo" /
           "keys.json";
}

}  // namespace vexa
