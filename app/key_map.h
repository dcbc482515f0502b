// Which keys do what in the player: our defaults, or the user's own from a JSON file in the
// configuration folder that maps each action to its keys, e.g.
//
//   { "play_pause": ["Space", "Media Play"], "seek_forward": ["Right", "D"] }
//
// Keys are named as Qt's portable key sequences name them ("Space", "Right", "Ctrl+Right",
// "[", "F1", "Media Next"); the screens turn them into key presses. An action the file leaves
// out keeps its default keys. A file that cannot be read is refused whole, with the line
// that is wrong, and the defaults stay.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

enum class PlayerAction {
    kPlayPause,
    kSeekForward,
    kSeekBack,
    kVolumeUp,
    kVolumeDown,
    kClose,
    kNext,
    kPrevious,
    kSpeedUp,
    kSpeedDown,
    kSpeedReset,
    kHoldFast,
    kShowKeys,
};

struct PlayerActionInfo {
    PlayerAction action;
    const char* name;         // in the file
    const char* description;  // in the key list
    std::vector<std::string> defaults;
};

// Every action, in the order the key list shows them.
const std::vector<PlayerActionInfo>& playerActions();

// The playback speeds offered, slowest first, and the one a step of `steps` (±) from `rate`
// reaches, kept within them.
inline constexpr double kPlaybackRates[] = {0.5, 0.75, 1, 1.25, 1.5, 2};
double steppedRate(double rate, int steps);

class KeyMap {
public:
    // The defaults.
    KeyMap();

    // The keys of an action, in the order given.
    const std::vector<std::string>& keysOf(PlayerAction action) const;
    // The line of the file that gave the action its keys; 0 for the defaults.
    size_t lineOf(PlayerAction action) const;

    // Reads a key map file's text: none, with the reason naming the line in `error`, when it
    // is not a JSON object of known action names to lists of key names.
    static std::optional<KeyMap> fromJson(const std::string& text, std::string* error);
    // The file at `path`; the defaults when there is none. A file that cannot be read gives
    // the defaults and the reason (with the file's name and the line) in `error`.
    static KeyMap load(const std::filesystem::path& path, std::string* error);
    // $XDG_CONFIG_HOME/vexavideo/keys.json (~/.config when XDG_CONFIG_HOME is not set).
    static std::filesystem::path defaultPath();

private:
    std::map<PlayerAction, std::vector<std::string>> keys_;
    std::map<PlayerAction, size_t> lines_;
};

}  // namespace vexa
