/*
 * Resolves a video and either prints its record with its playlist text or plays it in the
 * vexa-play program found beside this one. For play, the player is spawned with its standard error
 * piped back. Each progress line on that pipe updates the last position and duration. The position
 * is then stored through recordPlayPosition and printed as a JSON line. A player that ends because
 * of the stop passed on to it counts as success.
 */
#include "tools/vexa-cli/play_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "resolve/play_position.h"
#include "tools/common/stop_signals.h"
#include "tools/vexa-cli/cli_stop.h"
#include "tools/vexa-cli/portal_query.h"
#include "tools/vexa-cli/record_lines.h"
#include "tools/vexa-cli/video_resolution.h"

extern char** environ;

namespace vexa::cli {
namespace {

// The position stays kPositionNotAvailable until a progress line is read.
struct PlayedTime {
    double position = kPositionNotAvailable;  // seconds
    double duration = 0;                      // seconds; 0 when unknown
};

// "MM:SS" with any number of minute digits.
std::optional<double> ClockSeconds(const std::string& text) {
    // Needs at least one minute digit and exactly two characters after the colon: "03:07" gives
    // 187 and "125:00" gives 7500, while "1:5" is refused.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.size() - colon - 1 != 2) {
        return std::nullopt;
    }
    try {
        size_t used = 0;
        const long minutes = std::stol(text.substr(0, colon), &used);
        // Rejects anything else before the colon, such as "3x:07".
        if (used != colon) {
            return std::nullopt;
        }
        const long seconds = std::stol(text.substr(colon + 1), &used);
        if (used != 2) {
            return std::nullopt;
        }
        return static_cast<double>(minutes * 60 + seconds);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// vexa-play's progress line: "vexa-play: 00:03 / 00:12  25%..." (the duration part only when
// known). Other lines leave `played` as it is.
void ReadProgressLine(const std::string& line, PlayedTime& played) {
    std::istringstream words(line);
    std::string name, position, slash, duration;
    if (!(words >> name >> position) || name != "vexa-play:") {
        return;
    }
    const std::optional<double> at = ClockSeconds(position);
    if (!at) {
        return;
    }
    played.position = *at;
    // A duration that does not parse resets it to 0, meaning unknown, rather than keeping the
    // earlier value.
    if (words >> slash >> duration && slash == "/") {
        played.duration = ClockSeconds(duration).value_or(0);
    }
}

std::filesystem::path PlayerBinary() {
    std::error_code error;
    // For an executable at /opt/x/vexa-cli/vexa-cli, this looks for /opt/x/vexa-play/vexa-play. A
    // failed link read or a file that is not executable throws.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path player = self.parent_path().parent_path() / "vexa-play" / "vexa-play";
    if (error || access(player.c_str(), X_OK) != 0) {
        throw std::runtime_error("vexa-play is not installed beside vexa-cli (looked for " +
                                 player.string() + ")");
    }
    return player;
}

// Runs vexa-play, passing its messages on to our standard error while reading its progress.
// Returns its exit status and the last position it showed.
int RunPlayer(const std::vector<std::string>& args, PlayedTime& played) {
    int pipe_ends[2];
    // Both ends close on exec, so the player inherits only the copy made onto its standard error.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot start vexa-play: no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    // The player starts with no signal blocked, not with the stop signals this process keeps
    // for its signal thread.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // The pointers point into args, which outlives the spawn.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Our write end is closed, so the read below reaches end of file once the player's end closes.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    // Held while the player's output is read, so a stop can reach the player's process.
    std::optional<StopReachesProcess> stopReaches(std::in_place, pid);
    std::string pending;
    char buffer[4096];
    ssize_t got = 0;
    // Reads until end of file. Interrupted reads are retried, and any other error just ends the
    // reading.
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        std::cerr.write(buffer, got);
        pending.append(buffer, static_cast<size_t>(got));
        size_t end = 0;
        // A carriage return also ends a line, since progress may be redrawn in place; for example
        // "00:03 / 00:12\r00:04 / 00:12\r" yields two updates.
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            ReadProgressLine(pending.substr(0, end), played);
            pending.erase(0, end + 1);
        }
        // A line without an end is never longer than a progress line plus a message.
        if (pending.size() > 65536) {
            pending.clear();
        }
    }
    // Output left without a line end is still read once.
    ReadProgressLine(pending, played);
    close(pipe_ends[0]);
    stopReaches.reset();  // before the reaping, which frees the id for another process
    int status = 0;
    // Retries reaps that a signal interrupted. A player killed by signal 15 reports 143.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int ResolveCommand(const Words& words, std::ostream& out) {
    const Video record = ResolveVideo(words.positional[0]);
    // The playlist file is read whole; a read failure becomes a QueryFailure rather than an empty
    // playlist.
    std::ifstream file(record.m3u8File, std::ios::binary);
    std::ostringstream playlist;
    playlist << file.rdbuf();
    if (!file) {
        throw QueryFailure("cannot read the playlist " + record.m3u8File);
    }
    out << nlohmann::ordered_json{{"record", VideoJson(record)}, {"playlist", playlist.str()}}
               .dump()
        << "\n";
    return 0;
}

int PlayCommand(const Words& words, std::ostream& out) {
    // 0 means no limit; the value is passed to the player in milliseconds below.
    const int seconds = words.Number("--seconds", 0, 1, 86400);
    const std::filesystem::path player = PlayerBinary();
    const Video record = ResolveVideoPreferringDownload(words.positional[0]);
    std::vector<std::string> args{player.string(), "--progress"};
    const char* display = std::getenv("DISPLAY");
    // Without a display, the player runs headless.
    if (display == nullptr || *display == '\0') {
        args.push_back("--headless");
    }
    if (record.playPosition > 0) {
        args.insert(args.end(), {"--start", std::to_string(record.playPosition)});
    }
    if (seconds > 0) {
        // For example, --seconds 90 passes "90000".
        args.insert(args.end(), {"--duration-limit", std::to_string(seconds * 1000)});
    }
    args.push_back(record.m3u8File);
    PlayedTime played;
    const int status = RunPlayer(args, played);
    // When no position is stored, the JSON shows playPosition as null.
    const std::optional<int> stored = recordPlayPosition(record, played.position, played.duration);
    out << nlohmann::ordered_json{{"videoId", record.videoId},
                                  {"playPosition", stored ? nlohmann::ordered_json(*stored)
                                                          : nlohmann::ordered_json()}}
               .dump()
        << "\n";
    // A player ended by the stop passed on to it did what it was told.
    const int stop = stop_signal_received();
    // For example, a stop by signal 2 with the player exiting 130 counts as success. Any other
    // nonzero status throws, after the JSON line is already printed.
    if (status != 0 && (stop == 0 || status != 128 + stop)) {
        throw QueryFailure("vexa-play stopped with status " + std::to_string(status));
    }
    return 0;
}

}  // namespace vexa::cli
