/*
 * Keeps one process-wide logging state, guarded by a single mutex. The setters change it under
 * that lock. write formats and emits each line under the same lock, and on the first write it
 * takes the level from VEXA_LOG unless setLowestLevel was called earlier.
 */
#include "platform/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vexa::log {
namespace {

struct LogState {
    std::mutex lock;
    std::string program;          // guarded by lock
    std::optional<Level> lowest;  // guarded by lock; unset: VEXA_LOG decides on first use
    Sink sink;                    // guarded by lock
};

// A function-local static is built on first call and its construction is thread-safe in C++11 and
// later.
LogState& state() {
    static LogState shared;
    return shared;
}

Level lowestFromEnvironment() {
    const char* named = std::getenv("VEXA_LOG");
    if (named == nullptr) {
        return Level::kInfo;
    }
    if (std::optional<Level> level = levelNamed(named)) {
        return *level;
    }
    // Written to stderr directly, since this runs inside write with the lock held.
    std::fprintf(stderr, "VEXA_LOG=%s is none of debug, info, warning, error; info it is\n", named);
    return Level::kInfo;
}

}  // namespace

// Matching is exact and case-sensitive, so "Debug" gives nothing.
std::optional<Level> levelNamed(std::string_view name) {
    if (name == "debug") {
        return Level::kDebug;
    }
    if (name == "info") {
        return Level::kInfo;
    }
    if (name == "warning") {
        return Level::kWarning;
    }
    if (name == "error") {
        return Level::kError;
    }
    return std::nullopt;
}

void setProgramName(std::string name) {
    std::lock_guard<std::mutex> hold(state().lock);
    state().program = std::move(name);
}

void setLowestLevel(Level lowest) {
    std::lock_guard<std::mutex> hold(state().lock);
    state().lowest = lowest;
}

void setSink(Sink sink) {
    std::lock_guard<std::mutex> hold(state().lock);
    state().sink = std::move(sink);
}

void write(Level level, std::string_view topic, std::string_view text) {
    LogState& shared = state();
    // Held while writing, so lines from several threads never interleave.
    std::lock_guard<std::mutex> hold(shared.lock);
    // Once set, VEXA_LOG is not read again; setLowestLevel can still replace the level at any
    // time.
    if (!shared.lowest) {
        shared.lowest = lowestFromEnvironment();
    }
    // Relies on the enum order kDebug < kInfo < kWarning < kError.
    if (level < *shared.lowest) {
        return;
    }
    // Program "vexavideo", topic "net" and text "down" give "vexavideo: net: down". An empty
    // program or topic is left out together with its ": ".
    std::string line;
    if (!shared.program.empty()) {
        line.append(shared.program).append(": ");
    }
    if (!topic.empty()) {
        line.append(topic).append(": ");
    }
    line.append(text);
    if (shared.sink) {
        // The sink runs with the lock held, so a sink that calls write or a setter would deadlock.
        shared.sink(level, line);
        return;
    }
    line.push_back('\n');
    // Standard error is where a failure would be told; there is nowhere else.
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
}

}  // namespace vexa::log
