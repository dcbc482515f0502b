// Play lists of "durl" items and the media behind them, with FLV segments served from a
// start offset; checked with ffprobe and ffmpeg.
#include <regex>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server_fixture.h"
#include "tests/tools/vexa-portal/portal_fixture.h"
#include "tools/vexa-portal/media_files.h"
#include "tools/vexa-portal/media_generator.h"

namespace vexa::portal::test {
namespace {

using vexa::test::RunProcess;
using vexa::test::TempDir;

struct Durl {
    // Order and length hold the numbers from the <order> and <length> elements, unchanged.
    int order = 0, length = 0;
    std::string url;
};

std::vector<Durl> ReadDurls(const std::string& xml, int* timelength) {
    // The three elements must come in this order, with only whitespace between them, and the
    // address may hold no ']', because the capture stops at the first one.
    static const std::regex kDurl(
        R"(<durl>\s*<order>(\d+)</order>\s*<length>(\d+)</length>\s*<url><!\[CDATA\[([^\]]+)\]\]></url>\s*</durl>)");
    std::vector<Durl> durls;
    // Each match adds one item, in the order the items appear in the document, whatever their
    // order numbers say.
    for (std::sregex_iterator it(xml.begin(), xml.end(), kDurl), end; it != end; ++it) {
        durls.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3]});
    }
    // The total is searched for separately and comes out as -1 when the document has none, so a
    // missing total cannot match a sum of zero lengths.
    std::smatch total;
    *timelength = std::regex_search(xml, total, std::regex("<timelength>(\\d+)</timelength>"))
                      ? std::stoi(total[1])
                      : -1;
    return durls;
}

std::string PlayList(int vid) {
    return "/open/playurl/v_play?app_key=9052716483&vid=" + std::to_string(vid) + "&rnd=4711";
}

double ProbeDuration(const std::string& path) {
    vexa::test::ProcessResult probe = RunProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    // A failed probe has already been recorded, and -1 then keeps stod from throwing on empty
    // output.
    return probe.exit_code == 0 ? std::stod(probe.out) : -1;
}

TEST_F(PortalTest, PlayListsNameEachSegmentWithOrderAndLength) {
    struct Case {
        int vid;
        size_t segments;
        const char* extension;
    };
    const Case kCases[] = {
        {30001, 3, ".hlv"}, {10002, 2, ".ts"}, {10003, 3, ".ts"}, {10004, 2, ".hlv"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.vid);
        httplib::Result answer = Get(PlayList(c.vid));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        int timelength = 0;
        std::vector<Durl> durls = ReadDurls(answer->body, &timelength);
        ASSERT_EQ(durls.size(), c.segments);
        int sum = 0;
        for (size_t i = 0; i < durls.size(); ++i) {
            // Order numbers must count up from 1 in the order the items appear.
            EXPECT_EQ(durls[i].order, static_cast<int>(i) + 1);
            EXPECT_TRUE(durls[i].url.ends_with(c.extension)) << durls[i].url;
            sum += durls[i].length;
            httplib::Result segment = Get(PathOf(durls[i].url));
            ASSERT_TRUE(segment);
            // The i-th segment of every vid is served from the same generated file for index i, in
            // the format its extension names.
            EXPECT_EQ(segment->body, MediaFile(SegmentFileName(static_cast<int>(i),
                                                               std::string(c.extension) == ".hlv"
                                                                   ? SegmentFormat::kHlv
                                                                   : SegmentFormat::kTs)));
        }
        // The announced lengths must add up to the total length exactly.
        EXPECT_EQ(sum, timelength);
    }
    // Vids that have no play list get 404 and no items at all.
    for (int vid : {50001, 99, 0}) {
        httplib::Result missing = Get(PlayList(vid));
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404);
        EXPECT_EQ(missing->body.find("<durl>"), std::string::npos);
    }
    // Without the app key, the request fails with 400.
    EXPECT_EQ(Status("/open/playurl/v_play?vid=30001"), 400);
    EXPECT_EQ(Status("/media/v/10002/2.ts"), 404);   // beyond its segments
    EXPECT_EQ(Status("/media/v/10002/0.hlv"), 404);  // not its format
}

TEST_F(PortalTest, SegmentsMatchTheAnnouncedLengthsAndContinueOneTimeline) {
    TempDir dir("vexa-portal");
    const std::string joined = MediaFile(SegmentFileName(0, SegmentFormat::kTs)) +
                               MediaFile(SegmentFileName(1, SegmentFormat::kTs)) +
                               MediaFile(SegmentFileName(2, SegmentFormat::kTs));
    // ffprobe reads the duration from the timestamps, so the joined file comes to about three
    // segment lengths only if each segment's timestamps carry on from where the last one stopped;
    // the tolerance is 0.2 s.
    EXPECT_NEAR(ProbeDuration(dir.WriteFile("joined.ts", joined)), 3 * kSegmentMs / 1000.0, 0.2);
    // The FLV segments are probed straight from the media folder, each within 0.1 s of one
    // segment's length.
    for (int i = 0; i < kSegmentFiles; ++i) {
        const std::string path =
            std::string(VEXA_PORTAL_TEST_MEDIA) + "/" + SegmentFileName(i, SegmentFormat::kHlv);
        EXPECT_NEAR(ProbeDuration(path), kSegmentMs / 1000.0, 0.1) << path;
    }
}

// Positions of the video keyframes as ffprobe reads them: each is the start of an FLV tag.
std::vector<std::pair<long long, double>> Keyframes(const std::string& path) {
    // Only the first video stream is read, one line per packet.
    vexa::test::ProcessResult probe =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "packet=pos,pts_time,flags", "-of", "csv=p=0", path});
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    std::vector<std::pair<long long, double>> keyframes;
    std::istringstream lines(probe.out);
    std::string line;
    while (std::getline(lines, line)) {
        // pts_time,pos,flags
        std::istringstream fields(line);
        std::string pts, pos, flags;
        std::getline(fields, pts, ',');
        std::getline(fields, pos, ',');
        std::getline(fields, flags, ',');
        // ffprobe marks keyframes with 'K' in the flags, and only those packets are kept, as (byte
        // position, time in seconds).
        if (flags.find('K') != std::string::npos) {
            keyframes.emplace_back(std::stoll(pos), std::stod(pts));
        }
    }
    return keyframes;
}

struct FlvTag {
    int type = 0;
    uint32_t timestamp_ms = 0;
    unsigned char first_data_byte = 0;
};

// Walks the tags after the 9-byte header and the first previous-tag size; every tag must be
// followed by its own size, and the walk must end exactly at the end.
std::vector<FlvTag> ReadFlvTags(const std::string& flv) {
    std::vector<FlvTag> tags;
    auto byte = [&flv](size_t at) {
        // The cast to unsigned char comes first so that bytes of 0x80 and above are not
        // sign-extended when they widen.
        return static_cast<uint32_t>(static_cast<unsigned char>(flv[at]));
    };
    // 13 is the 9-byte FLV header plus the 4-byte previous-tag size of zero that follows it.
    size_t at = 13;
    while (at + 11 <= flv.size()) {
        // An FLV tag starts with a type byte, then a 24-bit big-endian data size; for example,
        // size 256 gives end = at + 267, and the next tag starts at at + 271.
        const uint32_t size = byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const size_t end = at + 11 + size;
        // A tag that would run past the buffer, or that has no data, ends the walk with a failure
        // instead of reading out of bounds.
        if (end + 4 > flv.size() || size == 0) {
            ADD_FAILURE() << "tag at " << at << " runs past the end";
            return tags;
        }
        const uint32_t previous =
            byte(end) << 24 | byte(end + 1) << 16 | byte(end + 2) << 8 | byte(end + 3);
        // The previous-tag size after each tag must be the 11-byte tag header plus its data.
        EXPECT_EQ(previous, 11 + size) << "at " << at;
        tags.push_back({static_cast<int>(byte(at)),
                        byte(at + 7) << 24 | byte(at + 4) << 16 | byte(at + 5) << 8 | byte(at + 6),
                        static_cast<unsigned char>(byte(at + 11))});
        at = end + 4;
    }
    EXPECT_EQ(at, flv.size());
    return tags;
}

TEST_F(PortalTest, FlvSegmentFromAStartOffsetBeginsAtThatKeyframe) {
    const std::string name = SegmentFileName(1, SegmentFormat::kHlv);
    const std::string file = MediaFile(name);
    ASSERT_NE(file.find("filepositions"), std::string::npos) << "no keyframe index in the metadata";
    std::vector<std::pair<long long, double>> keyframes =
        Keyframes(std::string(VEXA_PORTAL_TEST_MEDIA) + "/" + name);
    // The third keyframe is used so the offset falls inside the file and not on its first tag.
    ASSERT_GE(keyframes.size(), 3u);
    const auto [position, time] = keyframes[2];

    httplib::Result answer = Get("/media/v/30001/1.hlv?start=" + std::to_string(position));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "video/x-flv");
    // A nonzero start must give the original 9-byte header, four zero bytes for the first
    // previous-tag size, and then the file's bytes from the keyframe's tag onward.
    EXPECT_EQ(answer->body, file.substr(0, 9) + std::string(4, '\0') +
                                file.substr(static_cast<size_t>(position)));
    std::vector<FlvTag> tags = ReadFlvTags(answer->body);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.front().type, 9);
    EXPECT_EQ(tags.front().first_data_byte, 0x17);  // a keyframe of H.264
    // The first tag's timestamp must match the keyframe's time to within 1 ms.
    EXPECT_NEAR(tags.front().timestamp_ms, time * 1000, 1);

    // nginx's FLV module, the server this mimics, answers the same bytes.
    vexa::test::WebServerOptions options;
    options.kind = vexa::test::WebServerKind::kNginx;
    options.flv_start_offsets = true;
    vexa::test::WebServerFixture nginx(options);
    nginx.WriteFile("segment.flv", file);
    httplib::Client peer("127.0.0.1", nginx.port());
    httplib::Result reference =
        peer.Get(("/segment.flv?start=" + std::to_string(position)).c_str());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->status, 200);
    // The bodies are compared with == inside EXPECT_TRUE so a mismatch prints their sizes instead
    // of both whole bodies.
    EXPECT_TRUE(reference->body == answer->body)
        << "nginx sent " << reference->body.size() << " bytes";

    // A start of 0 gives the file as it is, with no extra header put in front.
    EXPECT_EQ(Get("/media/v/30001/1.hlv?start=0")->body, file);
    EXPECT_EQ(Status("/media/v/30001/1.hlv?start=abc"), 400);
    EXPECT_EQ(Status("/media/v/30001/1.hlv?start=-5"), 400);
    // An offset equal to the file's size is past the last byte and gets 416, while text or a
    // negative number gets 400.
    EXPECT_EQ(Status("/media/v/30001/1.hlv?start=" + std::to_string(file.size())), 416);
}

TEST(MediaGeneratorTest, RemakesFilesOfAnotherRecipeAndKeepsItsOwn) {
    TempDir dir("vexa-portal-media");
    const std::string segment = dir.path() + "/" + SegmentFileName(0, SegmentFormat::kTs);
    // A file of the segment's name with other content must be made again by the generator.
    vexa::test::WriteWholeFile(segment, "made by an older recipe");
    std::string error;
    ASSERT_TRUE(GenerateMissingMedia(dir.path(), "ffmpeg", &error)) << error;
    const std::string made = vexa::test::ReadWholeFile(segment);
    EXPECT_EQ(made[0], '\x47');  // an MPEG-TS sync byte
    EXPECT_NEAR(ProbeDuration(segment), kSegmentMs / 1000.0, 0.1);

    // A second start reuses what the same recipe made.
    vexa::test::WriteWholeFile(segment, "kept");
    ASSERT_TRUE(GenerateMissingMedia(dir.path(), "ffmpeg", &error)) << error;
    EXPECT_EQ(vexa::test::ReadWholeFile(segment), "kept");
    // A folder under /proc cannot be created, so generation fails and the error message must name
    // the path.
    EXPECT_FALSE(GenerateMissingMedia("/proc/vexa-portal-media", "ffmpeg", &error));
    EXPECT_NE(error.find("/proc/vexa-portal-media"), std::string::npos) << error;
}

TEST_F(PortalTest, EpisodeStreamsAndPicturesNeedMedia) {
    httplib::Result stream = Get("/play/v_play_ipad.php?vid=30002");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(stream->body, MediaFile(kUploadClipFile));
    // Vid 10001 has no uploaded clip, so its stream gives 404.
    EXPECT_EQ(Status("/play/v_play_ipad.php?vid=10001"), 404);
    httplib::Result picture = Get("/img/10001_1.jpg");
    ASSERT_TRUE(picture);
    // Generated pictures are JPEG data, which starts with the start-of-image marker FF D8.
    EXPECT_TRUE(picture->body.starts_with("\xFF\xD8"));

    // A portal started without media says so instead of answering with nothing.
    PortalServer bare(PortalSettings{});
    std::string error;
    ASSERT_TRUE(bare.Start(&error)) << error;
    httplib::Client client("127.0.0.1", bare.port());
    httplib::Result missing = client.Get("/media/v/10002/0.ts");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 503);
    EXPECT_NE(missing->body.find("--media-dir"), std::string::npos);
    // A play list needs no media, so it is still answered with 200 while the segments get 503.
    EXPECT_EQ(client.Get(PlayList(10002).c_str())->status, 200);
}

}  // namespace
}  // namespace vexa::portal::test
