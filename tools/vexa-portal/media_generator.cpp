/*
 * Fills a media folder with the files the portal serves, running ffmpeg only for the files that
 * are not there yet. GenerateMissingMedia first clears files left under a different recipe stamp,
 * then makes a 12-second test clip. It cuts every other media file except the thumbnails from that
 * clip: three FLV segments cut one by one, then three 4-second TS segments and six 2-second live
 * TS segments, each set from one HLS segmenter run. Four still thumbnails are drawn from test
 * patterns. Every file is written under a name carrying the process id and renamed into place only
 * on success, so an existing file always counts as finished.
 */
#include "tools/vexa-portal/media_generator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/log/error_text.h"
#include "tools/vexa-portal/media_files.h"

// The current environment, which posix_spawnp passes on to ffmpeg unchanged.
extern char** environ;

namespace vexa::portal {
namespace {

namespace fs = std::filesystem;

// Changes whenever a recipe below changes what it makes.
constexpr const char* kMediaRecipe = "2";
// 3 segments of 4000 ms give a 12-second master, so the three cuts together cover it to its end.
constexpr int kMasterSeconds = kSegmentFiles * kSegmentMs / 1000;

// Runs ffmpeg with args and waits for it; returns false with *error set if it cannot start, cannot
// be waited for, or exits with a status other than 0.
bool RunFfmpeg(const std::string& binary, std::vector<std::string> args, std::string* error) {
    // The binary name becomes argv[0]; -nostdin keeps ffmpeg from reading the terminal, and -y
    // lets it overwrite a leftover temporary file.
    args.insert(args.begin(), {binary, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // argv points into args, which lives until this function returns, so the pointers stay
        // valid for posix_spawnp.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is discarded; with -loglevel error, ffmpeg's error messages still reach stderr.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = "cannot run " + binary + ": " + errorText(rc);
        return false;
    }
    int status = 0;
    // Retries when a signal interrupts the wait; any other failure loses the child.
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
    // An existing target is taken as done without checking its contents, which is why files only
    // ever appear through the rename below.
    if (fs::exists(target)) {
        return true;
    }
    // Named per process: two portals may fill the same folder at once.
    fs::path temporary = target;
    temporary += ".part" + std::to_string(getpid());
    // The format is given explicitly because the temporary name's .part ending tells ffmpeg
    // nothing about it.
    args.insert(args.end(), {"-f", format, temporary.string()});
    if (!RunFfmpeg(ffmpeg, std::move(args), error)) {
        std::error_code ignored;
        // A failed run may leave a partial temporary file; it is removed with its error ignored,
        // so the ffmpeg message in *error is kept.
        fs::remove(temporary, ignored);
        return false;
    }
    std::error_code ec;
    // A rename within one folder replaces the target in one step, so readers see either no file or
    // a whole one.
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

// MPEG-TS segments cut by one HLS segmenter run, so they continue one timeline and their
// continuity counters run on from one segment into the next, as a real segmenter's do.
bool MakeSegmentSeries(const std::string& ffmpeg, const fs::path& master, int seconds, int count,
                       const std::function<fs::path(int)>& target, std::string* error) {
    // Any single missing file remakes the whole series, since its files share one timeline and a
    // lone replacement would not continue it.
    bool missing = false;
    for (int i = 0; i < count; ++i) {
        missing = missing || !fs::exists(target(i));
    }
    if (!missing) {
        return true;
    }
    const std::string part = ".part" + std::to_string(getpid());
    // The segmenter writes series0.ts, series1.ts and so on, each with the pid suffix, beside the
    // targets; the suffix keeps two runs apart.
    const fs::path pattern = target(0).parent_path() / ("series%d.ts" + part);
    const fs::path playlist = target(0).parent_path() / ("series.m3u8" + part);
    const bool made = RunFfmpeg(
        ffmpeg,
        {"-i", master.string(), "-c", "copy", "-f", "hls", "-hls_time", std::to_string(seconds),
         "-hls_list_size", "0", "-hls_segment_filename", pattern.string(), playlist.string()},
        error);
    std::error_code ec;
    // The segmenter's playlist is only a by-product and is removed whether or not the run
    // succeeded.
    fs::remove(playlist, ec);
    // Renames happen only after a successful run, and they replace any existing targets with the
    // fresh series.
    for (int i = 0; i < count && made; ++i) {
        const fs::path made_file =
            target(0).parent_path() / ("series" + std::to_string(i) + ".ts" + part);
        fs::rename(made_file, target(i), ec);
        if (ec) {
            *error = "cannot rename " + made_file.string() + ": " + ec.message();
            return false;
        }
    }
    return made;
}

// Four still frames, one per lavfi test pattern; each is a separate file, so existing ones are
// kept.
bool MakeThumbnails(const std::string& ffmpeg, const fs::path& dir, std::string* error) {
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

// Files made by another version of these recipes would be kept as done, so a folder whose
// recipe stamp differs is emptied of them first.
bool ForgetOtherRecipes(const fs::path& dir, std::string* error) {
    const fs::path stamp = dir / "recipe";
    std::ifstream in(stamp);
    std::string version;
    // A missing stamp file leaves version unequal to the recipe, so a fresh folder is also treated
    // as foreign; clearing it simply finds nothing.
    std::getline(in, version);
    if (version == kMediaRecipe) {
        return true;
    }
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const std::string extension = entry.path().extension().string();
        // Only the media extensions are removed; the stamp and any other files stay.
        if (extension == ".ts" || extension == ".hlv" || extension == ".mp4" ||
            extension == ".jpg") {
            fs::remove(entry.path(), ec);
        }
    }
    // The stamp is written after clearing, so an interrupted clear is repeated on the next start.
    std::ofstream out(stamp, std::ios::trunc);
    out << kMediaRecipe << "\n";
    if (!out) {
        *error = "cannot write " + stamp.string();
        return false;
    }
    return true;
}

}  // namespace

bool GenerateMissingMedia(const fs::path& dir, const std::string& ffmpeg, std::string* error) {
    std::error_code ec;
    // create_directories also succeeds when the folder already exists.
    fs::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    if (!ForgetOtherRecipes(dir, error)) {
        return false;
    }
    // The master is also served as the upload clip and is the input for every segment, so it is
    // made first.
    const fs::path master = dir / kUploadClipFile;
    if (!MakeMaster(ffmpeg, master, error)) {
        return false;
    }
    const int segment_seconds = kSegmentMs / 1000;
    for (int i = 0; i < kSegmentFiles; ++i) {
        // Each FLV segment is a stream of its own.
        if (!MakeFile(
                ffmpeg, dir / SegmentFileName(i, SegmentFormat::kHlv),
                {"-ss", std::to_string(i * segment_seconds), "-t", std::to_string(segment_seconds),
                 "-i", master.string(), "-c", "copy", "-flvflags", "add_keyframe_index"},
                "flv", error)) {
            return false;
        }
    }
    // The && chain stops at the first failure, leaving its message in *error.
    return MakeSegmentSeries(
               ffmpeg, master, segment_seconds, kSegmentFiles,
               [&dir](int i) { return dir / SegmentFileName(i, SegmentFormat::kTs); }, error) &&
           MakeSegmentSeries(
               ffmpeg, master, kLiveSegmentSeconds, kLiveSegmentFiles,
               [&dir](int i) { return dir / LiveSegmentFileName(i); }, error) &&
           MakeThumbnails(ffmpeg, dir, error);
}

}  // namespace vexa::portal
