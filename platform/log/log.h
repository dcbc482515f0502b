// Messages for whoever runs a program: one line each, "PROGRAM: TOPIC: text", to standard
// error. The lowest level written comes from VEXA_LOG (debug, info, warning or error; info
// when unset), so a user asked for more can run with VEXA_LOG=debug.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::log {

enum class Level { kDebug, kInfo, kWarning, kError };

// "debug", "info", "warning", "error"; nothing for any other word.
std::optional<Level> levelNamed(std::string_view name);

// The program's name that starts each line ("vexavideo"); none until set.
void setProgramName(std::string name);
// Lines below `lowest` are dropped. Reads VEXA_LOG until this is called.
void setLowestLevel(Level lowest);

// Where the lines go instead of standard error (tests); an empty sink restores stderr. The
// sink gets the whole line without its newline, called from whichever thread wrote.
using Sink = std::function<void(Level level, const std::string& line)>;
void setSink(Sink sink);

// Any thread.
void write(Level level, std::string_view topic, std::string_view text);

inline void debug(std::string_view topic, std::string_view text) {
    write(Level::kDebug, topic, text);
}
inline void info(std::string_view topic, std::string_view text) {
    write(Level::kInfo, topic, text);
}
inline void warning(std::string_view topic, std::string_view text) {
    write(Level::kWarning, topic, text);
}
inline void error(std::string_view topic, std::string_view text) {
    write(Level::kError, topic, text);
}

}  // namespace vexa::log
