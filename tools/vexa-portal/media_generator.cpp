#include "tools/vexa-portal/media_generator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/vexa-portal/media_files.h"

extern char** environ;

namespace vexa::portal {
namespace {

namespace fs = std::filesystem;

constexpr int kMasterSeconds = kSegmentFiles * kSegmentMs / 1000;

bool RunFfmpeg(const std::string& binary, std::vector<std::string> args, std::string* error) {
    args.insert(args.begin(), {binary, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = "cannot run " + binary + ": " + std::strerror(rc);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *error = "lost the ffmpeg process";
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error =
            "ffmpeg failed making media (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        return false;
    }
    return true;
}

// Makes `target` through a temporary name, so an interrupted run leaves no half file that a
// later start would take as done.
bool MakeFile(const std::string& ffmpeg, const fs::path& target, std::vector<std::string> args,
              const std::string& format, std::string* error) {
    if (fs::exists(target)) {
        return true;
    }
    // Named per process: two portals may fill the same folder at once.
    fs::path temporary = target;
    temporary += ".part" + std::to_string(getpid());
    args.insert(args.end(), {"-f", format, temporary.string()});
    if (!RunFfmpeg(ffmpeg, std::move(args), error)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        *error = "cannot rename " + temporary.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool MakeMaster(const std::string& ffmpeg, const fs::path& master, std::string* error) {
    const std::string seconds = std::to_string(kMasterSeconds);
    // A keyframe every second, so every cut and every FLV start offset lands on one.
    return MakeFile(ffmpeg, master,
                    {"-f",
                     "lavfi",
                     "-i",
                     "testsrc2=size=320x180:rate=25:duration=" + seconds,
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:sample_rate=44100:duration=" + seconds,
                     "-c:v",
                     "libx264",
                     "-preset",
                     "ultrafast",
                     "-crf",
                     "30",
                     "-pix_fmt",
                     "yuv420p",
                     "-g",
                     "25",
                     "-keyint_min",
                     "25",
                     "-sc_threshold",
                     "0",
                     "-c:a",
                     "aac",
                     "-b:a",
                     "64k",
                     "-movflags",
                     "+faststart"},
                    "mp4", error);
}

}  // namespace

bool GenerateMissingMedia(const fs::path& dir, const std::string& ffmpeg, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    const fs::path master = dir / kUploadClipFile;
    if (!MakeMaster(ffmpeg, master, error)) {
        return false;
    }
    const int segment_seconds = kSegmentMs / 1000;
    for (int i = 0; i < kSegmentFiles; ++i) {
        const std::vector<std::string> cut = {"-ss", std::to_string(i * segment_seconds),
                                              "-t",  std::to_string(segment_seconds),
                                              "-i",  master.string(),
                                              "-c",  "copy"};
        // MPEG-TS segments continue one timeline; each FLV segment is a stream of its own.
        std::vector<std::string> ts = cut;
        ts.insert(ts.end(), {"-output_ts_offset", std::to_string(i * segment_seconds)});
        std::vector<std::string> flv = cut;
        flv.insert(flv.end(), {"-flvflags", "add_keyframe_index"});
        if (!MakeFile(ffmpeg, dir / SegmentFileName(i, SegmentFormat::kTs), ts, "mpegts", error) ||
            !MakeFile(ffmpeg, dir / SegmentFileName(i, SegmentFormat::kHlv), flv, "flv", error)) {
            return false;
        }
    }
    for (int i = 0; i < kLiveSegmentFiles; ++i) {
        const int seconds = kLiveSegmentSeconds;
        if (!MakeFile(ffmpeg, dir / LiveSegmentFileName(i),
                      {"-ss", std::to_string(i * seconds % kMasterSeconds), "-t",
                       std::to_string(seconds), "-i", master.string(), "-c", "copy",
                       "-output_ts_offset", std::to_string(i * seconds)},
                      "mpegts", error)) {
            return false;
        }
    }
    const char* const patterns[kThumbnailFiles] = {"testsrc", "testsrc2", "smptebars",
                                                   "rgbtestsrc"};
    for (int i = 0; i < kThumbnailFiles; ++i) {
        if (!MakeFile(
                ffmpeg, dir / ThumbnailFileName(i),
                {"-f", "lavfi", "-i", std::string(patterns[i]) + "=size=120x90", "-frames:v", "1"},
                "mjpeg", error)) {
            return false;
        }
    }
    return true;
}

}  // namespace vexa::portal
