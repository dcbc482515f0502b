// vexa-play as a user runs it: what it prints, what it writes and how it exits.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/player/player_fixtures.h"
#include "tests/support/environment.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace vexa::test {
namespace {

ProcessResult Play(std::vector<std::string> args) {
    args.insert(args.begin(), VEXA_PLAY_PATH);
    return RunProcess(args, std::chrono::seconds(60));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> kClip = {
    "-f",   "lavfi",   "-i", "testsrc=size=322x180:rate=25:duration=2",
    "-f",   "lavfi",   "-i", "sine=duration=2",
    "-c:v", "libx264", "-g", "25",
    "-c:a", "aac"};

TEST(VexaPlay, FrameMd5sAreFfmpegsAndEventsEndWith304) {
    TempDir dir("vexa-play");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    // Drawn off-screen, or not drawn at all: the same pictures.
    for (const char* mode : {"--headless", "--no-draw"}) {
        SCOPED_TRACE(mode);
        const ProcessResult fast = Play({mode, "--fast", "--frame-md5", clip});
        ASSERT_EQ(fast.exit_code, 0) << fast.err;
        std::vector<std::string> md5s;
        int64_t previous_ms = -1;
        for (const std::string& line : Lines(fast.out)) {
            std::istringstream fields(line);
            int64_t ms = 0;
            std::string md5;
            ASSERT_TRUE(fields >> ms >> md5) << line;
            EXPECT_GT(ms, previous_ms);
            previous_ms = ms;
            md5s.push_back(md5);
        }
        EXPECT_EQ(md5s, FfmpegFrameMd5s(clip));
        EXPECT_EQ(previous_ms, 1960);
    }

    const ProcessResult events = Play({"--headless", "--events", clip});
    ASSERT_EQ(events.exit_code, 0) << events.err;
    const std::vector<std::string> lines = Lines(events.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("event 309 0 ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("event 304 0 ", 0), 0u) << lines.back();
    std::istringstream last(lines.back());
    std::string word;
    int64_t code = 0;
    int64_t value = 0;
    int64_t at_ms = 0;
    ASSERT_TRUE(last >> word >> code >> value >> at_ms);
    // Played at its pace: two seconds of media take about two seconds.
    EXPECT_GT(at_ms, 1800);
}

TEST(VexaPlay, SeekThenCaptureWritesThePictureAtTheTarget) {
    TempDir dir("vexa-play-seek");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    const std::string png = dir.path() + "/shot.png";
    const ProcessResult run = Play({"--headless", "--events", "--frame-md5", "--seek", "1000@200",
                                    "--capture", png, "--duration-limit", "1500", clip});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    bool seen_seek = false;
    bool frame_after_seek = false;
    for (const std::string& line : Lines(run.out)) {
        if (line.rfind("event 310 ", 0) == 0) {
            seen_seek = true;
        } else if (seen_seek && line.rfind("event", 0) != 0) {
            frame_after_seek = frame_after_seek || std::stoll(line) >= 1000;
        }
    }
    EXPECT_TRUE(seen_seek);
    EXPECT_TRUE(frame_after_seek);
    // The reference: ffmpeg's picture one second in, compared after the same 5-6-5 rounding.
    const ProcessResult shot = RunProcess(
        {"ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(shot.exit_code, 0) << shot.err;
    const ProcessResult reference =
        RunProcess({"ffmpeg", "-v", "error", "-ss", "1", "-i", clip, "-frames:v", "1", "-f",
                    "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(shot.out.size(), reference.out.size());
    ASSERT_EQ(shot.out.size(), 322u * 180u * 3u);
    size_t far = 0;
    for (size_t i = 0; i < shot.out.size(); ++i) {
        const int a = static_cast<unsigned char>(shot.out[i]);
        const int b = static_cast<unsigned char>(reference.out[i]);
        far += std::abs(a - b) > 24 ? 1 : 0;
    }
    EXPECT_LT(far, shot.out.size() / 50) << "the captured picture is not the one at 1 s";
}

TEST(VexaPlay, WindowPlaysUnderXvfbWithSdlAudio) {
    TempDir dir("vexa-play-window");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    // SDL and the D-Bus library it loads keep a few allocations until the process ends.
    SetEnvironment("ASAN_OPTIONS", "detect_leaks=0");
    SetEnvironment("SDL_AUDIODRIVER", "dummy");
    const ProcessResult run = RunProcess({"xvfb-run", "-a", VEXA_PLAY_PATH, "--events",
                                          "--frame-md5", "--duration-limit", "800", clip},
                                         std::chrono::seconds(60));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t frames = 0;
    for (const std::string& line : Lines(run.out)) {
        frames += line.rfind("event", 0) == 0 ? 0 : 1;
    }
    // Late frames may be skipped on a loaded machine; some must reach the window.
    EXPECT_GE(frames, 5u);
    EXPECT_NE(run.out.find("event 300 0 "), std::string::npos);
}

// The monotonic ms of the last `code` event up to the end (the first 304); -1 for none.
int64_t EventMs(const std::string& out, int32_t code) {
    int64_t at_ms = -1;
    for (const std::string& line : Lines(out)) {
        std::istringstream fields(line);
        std::string word;
        int32_t event = 0;
        int64_t value = 0;
        int64_t ms = 0;
        if (fields >> word >> event >> value >> ms && word == "event") {
            if (event == code) {
                at_ms = ms;
            }
            if (event == EVENT_END_OF_MEDIA) {
                break;
            }
        }
    }
    return at_ms;
}

// With the pictures off no frame is shown, and the media plays to its end all the same.
TEST(VexaPlay, HiddenPlaysTheMediaWithoutAFrame) {
    TempDir dir("vexa-play-hidden");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    const ProcessResult run = Play({"--headless", "--hidden", "--frame-md5", "--events", clip});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("event ", 0), 0u) << "a frame shown: " << line;
    }
    EXPECT_EQ(lines.back().rfind("event 304 0 ", 0), 0u) << lines.back();
}

TEST(VexaPlay, AtSpeedTwoTenSecondsOfMediaPlayInFive) {
    TempDir dir("vexa-play-speed");
    const std::string clip =
        MakeClip(dir.path(), "ten.mp4",
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=10", "-f", "lavfi",
                  "-i", "sine=duration=10", "-c:v", "libx264", "-g", "25", "-c:a", "aac"});
    ASSERT_FALSE(clip.empty());
    const ProcessResult run = Play({"--no-draw", "--events", "--speed", "2", clip});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // From the resume that starts playback (the last 300) to the end.
    const int64_t playing_ms = EventMs(run.out, EVENT_PLAYING);
    const int64_t ended_ms = EventMs(run.out, EVENT_END_OF_MEDIA);
    ASSERT_GE(playing_ms, 0) << run.out;
    ASSERT_GE(ended_ms, 0) << run.out;
    EXPECT_NEAR(static_cast<double>(ended_ms - playing_ms), 5000, 250);
}

// The sound as it reaches the device (SDL's disk driver writes it to a file, in the format the
// engine opened the device with: the decoder's packed PCM, here 16-bit mono at 44.1 kHz):
// a 1 kHz tone at 1.5 is still 1 kHz, and lasts two thirds of its length.
TEST(VexaPlay, AtSpeedOneAndAHalfTheToneKeepsItsPitch) {
    TempDir dir("vexa-play-pitch");
    const std::string tone =
        MakeClip(dir.path(), "tone.mkv",
                 {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=4", "-ac",
                  "1", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(tone.empty());
    const std::string output = dir.path() + "/device.raw";
    // SDL and the D-Bus library it loads keep a few allocations until the process ends.
    const ProcessResult run = RunProcess(
        {"env", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output,
         "ASAN_OPTIONS=detect_leaks=0", "xvfb-run", "-a", VEXA_PLAY_PATH, "--speed", "1.5", tone},
        std::chrono::seconds(60));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string raw = ReadWholeFile(output);
    PcmFormat format;
    format.sample_rate = 44100;
    format.channels = 1;
    format.type = PcmSampleType::kS16;
    const Tone measured = MeasureTone(std::vector<uint8_t>(raw.begin(), raw.end()), format);
    EXPECT_NEAR(measured.frequency, 1000, 20);
    EXPECT_NEAR(measured.seconds, 4 / 1.5, 4 / 1.5 * 0.05);
}

struct ExitCase {
    const char* name;
    std::vector<std::string> args;  // "CLIP", "GRAY" and "TEXT" stand for files made here
    int exit_code;
    const char* message;
};

TEST(VexaPlay, FailuresExitWithAClearMessage) {
    TempDir dir("vexa-play-fail");
    const std::string gray = MakeClip(dir.path(), "gray.mkv",
                                      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1",
                                       "-c:v", "ffv1", "-pix_fmt", "gray"});
    ASSERT_FALSE(gray.empty());
    const std::string text = dir.WriteFile("notes.mp4", std::string(5000, 'z'));
    // 81 million pixels a picture: refused instead of decoded into gigabytes.
    const std::string huge =
        MakeClip(dir.path(), "huge.mkv",
                 {"-f", "lavfi", "-i", "color=c=gray:size=9000x9000:rate=1:duration=1", "-c:v",
                  "ffv1", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(huge.empty());
    const ExitCase cases[] = {
        {"picture too large", {"--headless", "--fast", huge}, 2, "cannot open"},
        {"missing file", {"--headless", dir.path() + "/none.mp4"}, 2, "cannot open"},
        {"not media", {"--headless", text}, 2, "cannot open"},
        {"unsupported pixels", {"--headless", "--fast", gray}, 3, "not supported"},
        {"bad option", {"--headless", "--seek", "soon", gray}, 1, "--seek"},
        {"bad window size", {"--size", "640x0", gray}, 1, "--size"},
        {"speed out of range", {"--headless", "--speed", "3", gray}, 1, "--speed"},
        {"no input", {"--headless"}, 1, "no URL"},
    };
    for (const ExitCase& c : cases) {
        const ProcessResult run = Play(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
}

// An MP4 with its index at the front, cut short: the index promises samples past the end.
// The player used to freeze at the cut; it plays what is there and ends.
TEST(VexaPlay, AFileCutShortPlaysToTheCutAndEnds) {
    TempDir dir("vexa-play-cut");
    const std::string whole = MakeClip(
        dir.path(), "whole.mp4",
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
         "sine=duration=4", "-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"});
    ASSERT_FALSE(whole.empty());
    const std::string bytes = ReadWholeFile(whole);
    const std::string cut = dir.WriteFile("cut.mp4", bytes.substr(0, bytes.size() * 6 / 10));
    const ProcessResult run = Play({"--headless", "--fast", "--frame-md5", cut});
    ASSERT_FALSE(run.timed_out) << "the player froze at the cut";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_GT(Lines(run.out).size(), 10u);
}

// One message used to stand for every way an open fails; each now names its cause. With
// --no-network a remote address is looked for in the cache alone, whatever its name.
TEST(VexaPlay, AFailedOpenNamesItsCause) {
    ScriptedHttpServer server;
    server.SetHandler([](const ReceivedRequest& request) {
        if (request.target == "/missing.m3u8") {
            return ScriptedReply::Status(404, "Not Found");
        }
        if (request.target == "/garbage.m3u8") {
            ScriptedReply reply;
            reply.bytes = "SSH-2.0-OpenSSH_9.2\r\n";
            return reply;
        }
        return ScriptedReply::Ok("<html><body>a web page</body></html>", "text/html");
    });
    std::string refused;
    {
        ScriptedHttpServer gone;
        refused = gone.Url("/list.m3u8");
    }
    TempDir dir("vexa-play-causes");
    const ExitCase cases[] = {
        {"error status", {server.Url("/missing.m3u8")}, 2, "HTTP 404"},
        {"a page, not a playlist", {server.Url("/page.m3u8")}, 2, "answer is not a playlist"},
        {"a page, not media", {server.Url("/page.mp4")}, 2, "answer is not media"},
        {"not HTTP", {server.Url("/garbage.m3u8")}, 2, "not usable HTTP"},
        {"refused", {refused}, 2, "no connection"},
        {"missing file", {dir.path() + "/none.m3u8"}, 2, "No such file"},
        {"nothing cached",
         {"--no-network", "--cache", dir.path(), server.Url("/video")},
         2,
         "no playlist for it is cached"},
    };
    for (const ExitCase& c : cases) {
        std::vector<std::string> args = {"--headless", "--fast"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = Play(args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
    for (const ReceivedRequest& request : server.Requests()) {
        EXPECT_NE(request.target, "/video") << "--no-network went to the network";
    }
}

// A server that accepts and never answers holds the open (of media or of a playlist); SIGINT
// and SIGTERM still end vexa-play, long before the 10 s bound that only catches the hang.
TEST(VexaPlay, StopSignalsEndItWhileTheServerIsSilent) {
    ScriptedHttpServer server;
    server.SetHandler([](const ReceivedRequest&) {
        ScriptedReply silent;
        silent.bytes = "HTTP/1.1 200 OK\r\n\r\n";
        silent.stall_after = 0;
        return silent;
    });
    TempDir cache("vexa-play-silent");
    size_t requests = 0;
    for (const char* path : {"/clip.mp4", "/list.m3u8"}) {
        for (const int signal_number : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(path) + (signal_number == SIGINT ? " SIGINT" : " SIGTERM"));
            SpawnedProcess play(
                {VEXA_PLAY_PATH, "--headless", "--cache", cache.path(), server.Url(path)});
            ASSERT_TRUE(server.WaitForRequests(++requests));
            kill(play.pid(), signal_number);
            EXPECT_EQ(play.WaitExit(std::chrono::seconds(10)), 128 + signal_number);
        }
    }
}

// A server that trickles what it sends meets every read's time-out, and so used to hold the
// open of media FFmpeg reads for as long as it went on: endless header lines, or the media a
// few bytes at a time. The open as a whole is bounded, and the message says what happened.
TEST(VexaPlay, AnOpenThatTricklesOnIsGivenUp) {
    TempDir dir("vexa-play-trickle");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    const std::string media = ReadWholeFile(clip);
    std::string endless = "HTTP/1.1 200 OK\r\n";
    for (int line = 0; line < 100000; ++line) {
        endless += "X-Pad: " + std::to_string(line) + "\r\n";
    }
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"endless header lines", endless},
        {"the media a few bytes at a time",
         "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
             std::to_string(media.size()) + "\r\n\r\n" + media},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.SetHandler([&c](const ReceivedRequest&) {
            ScriptedReply reply;
            reply.bytes = c.bytes;
            reply.bytes_per_second = 200;
            return reply;
        });
        const ProcessResult run =
            Play({"--headless", "--open-timeout", "2000", server.Url("/clip.mp4")});
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("cannot open " + server.Url("/clip.mp4") +
                               ": the server did not get to the media within 2000 ms"),
                  std::string::npos)
            << run.err;
    }
}

// One https address plays through FFmpeg's reader, not the engine's client; it must refuse
// a certificate no trusted authority signed just as the engine does (it used to play).
TEST(VexaPlay, AnUntrustedCertificateIsRefusedOnTheMediaPath) {
    WebServerOptions options;
    options.tls = WebServerTls::kMatching;
    WebServerFixture server(options);
    TempDir dir("vexa-play-tls");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    std::filesystem::copy_file(clip, server.document_root() + "/clip.mp4");
    const ProcessResult run = Play({"--headless", "--fast", server.Url("/clip.mp4")});
    EXPECT_EQ(run.exit_code, 2) << run.err;
}

std::vector<std::string> Md5sOf(const ProcessResult& run) {
    std::vector<std::string> md5s;
    for (const std::string& line : Lines(run.out)) {
        md5s.push_back(line.substr(line.find(' ') + 1));
    }
    return md5s;
}

int CacheFiles(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        count += entry.path().extension() == ".mav" ? 1 : 0;
    }
    return count;
}

// The cache's files are named by segment number, so one folder for every address played the
// first playlist's frames for the second. Each address now has a default folder of its own,
// and a playlist file caches its remote segments where --cache says.
TEST(VexaPlay, EachPlaylistHasACacheOfItsOwn) {
    TempDir home("vexa-play-home");
    SetEnvironment("XDG_CACHE_HOME", home.path());
    WebServerOptions options;
    options.document_root = MediaFolder();
    WebServerFixture server(options);
    for (const char* part : {"a", "b"}) {
        SCOPED_TRACE(part);
        const std::string path = std::string("hls/discontinuity/") + part + "/index.m3u8";
        const ProcessResult run =
            Play({"--headless", "--fast", "--frame-md5", server.Url("/" + path)});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(Md5sOf(run), FfmpegFrameMd5s(MediaPath(path)));
    }
    SetEnvironment("XDG_CACHE_HOME", std::nullopt);

    TempDir folder("vexa-play-list-file");
    std::string list;
    for (const std::string& line : Lines(ReadWholeFile(MediaPath("hls/vod/index.m3u8")))) {
        list += (line.empty() || line[0] == '#' ? line : server.Url("/hls/vod/" + line)) + "\n";
    }
    const std::string file = folder.WriteFile("list.m3u8", list);
    TempDir cache("vexa-play-named-cache");
    const ProcessResult run =
        Play({"--headless", "--fast", "--duration-limit", "1000", "--cache", cache.path(), file});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_GT(CacheFiles(cache.path()), 0);
    EXPECT_EQ(CacheFiles(folder.path()), 0);
}

// A playlist address goes through the segment cache as one timeline: the frames are
// ffmpeg's for the same playlist, and a second run with the network off plays them from
// the cache alone. A side subtitle file's entries come out as lines with --events.
TEST(VexaPlay, PlaylistPlaysThroughTheCacheAndAgainWithoutNetwork) {
    TempDir cache("vexa-play-cache");
    std::vector<std::string> reference;
    std::string url;
    {
        WebServerOptions options;
        options.document_root = MediaFolder();
        WebServerFixture server(options);
        url = server.Url("/hls/vod/index.m3u8");
        reference = FfmpegFrameMd5s(url);
        ASSERT_GT(reference.size(), 100u);
        const ProcessResult online =
            Play({"--headless", "--fast", "--frame-md5", "--cache", cache.path(), url});
        ASSERT_EQ(online.exit_code, 0) << online.err;
        std::vector<std::string> md5s;
        for (const std::string& line : Lines(online.out)) {
            md5s.push_back(line.substr(line.find(' ') + 1));
        }
        EXPECT_EQ(md5s, reference);
    }
    // The server is gone now.
    const ProcessResult offline = Play({"--headless", "--events", "--no-network", "--subtitle",
                                        MediaPath("subtitles/subrip-utf8.srt"), "--cache",
                                        cache.path(), "--duration-limit", "5000", url});
    ASSERT_EQ(offline.exit_code, 0) << offline.err;
    std::vector<std::string> subtitles;
    bool played = false;
    for (const std::string& line : Lines(offline.out)) {
        played = played || line.rfind("event 300 ", 0) == 0;
        // Entries only; a blank text clears the screen.
        if (line.rfind("subtitle ", 0) == 0 && line.find_last_not_of(' ') > line.rfind(' ')) {
            subtitles.push_back(line);
        }
    }
    EXPECT_TRUE(played) << offline.out;
    ASSERT_FALSE(subtitles.empty()) << offline.out;
    std::istringstream first(subtitles.front());
    std::string word, text;
    int64_t at_ms = 0;
    int duration_ms = 0;
    ASSERT_TRUE(first >> word >> at_ms >> duration_ms);
    std::getline(first >> std::ws, text);
    EXPECT_EQ(duration_ms, 2000);
    EXPECT_NE(text.find("Grüße"), std::string::npos) << text;
    EXPECT_NE(text.find("\\n你好"), std::string::npos) << text;  // one line per entry
}

TEST(VexaPlay, AMissingPlaylistFailsClearly) {
    TempDir dir("vexa-play-missing");
    const ProcessResult result =
        Play({"--headless", "--no-network", "--cache", dir.path(), dir.path() + "/none.m3u8"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("No such file"), std::string::npos) << result.err;
}

// An HLS folder as ffmpeg writes it (segments beside the playlist) plays as it stands: the
// frames are ffmpeg's, and nothing is cached into the folder.
TEST(VexaPlay, LocalHlsFolderPlaysAsItStands) {
    TempDir dir("vexa-play-hls");
    std::filesystem::copy(MediaPath("hls/vod"), dir.path() + "/vod");
    const ProcessResult result =
        Play({"--headless", "--fast", "--frame-md5", dir.path() + "/vod/index.m3u8"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> md5s;
    for (const std::string& line : Lines(result.out)) {
        std::istringstream fields(line);
        int64_t ms = 0;
        std::string md5;
        ASSERT_TRUE(fields >> ms >> md5) << line;
        md5s.push_back(md5);
    }
    EXPECT_EQ(md5s, FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/vod/0.mav"));
}

// A subtitle file that cannot be shown is named with the reason, and the media plays on.
TEST(VexaPlay, SubtitlesThatCannotBeShownAreNamedAndPlaybackGoesOn) {
    TempDir dir("vexa-play-subtitles");
    const std::string clip = MakeClip(dir.path(), "clip.mp4", kClip);
    ASSERT_FALSE(clip.empty());
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {
             Case{dir.WriteFile("prose.srt", "Just some words.\nNo times at all.\n"),
                  "no known subtitle format"},
             Case{dir.path() + "/missing.srt", "cannot be read"},
             Case{MediaPath("subtitles/microdvd.sub"), "not one that plays"},
         }) {
        SCOPED_TRACE(c.path);
        const ProcessResult result =
            Play({"--headless", "--fast", "--events", "--subtitle", c.path, clip});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.err.find("no subtitles from " + c.path + ": "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        const std::vector<std::string> lines = Lines(result.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("event 304 0 ", 0), 0u) << lines.back();
    }
}

}  // namespace
}  // namespace vexa::test
