/*
 * Checks CM3U8Parser, whose Parse reads an HLS file into segments or variants plus header facts
 * and returns 1 or 0, and whose getters read those back. Set calls append tag lines to a file,
 * which a later Parse picks up. Localize writes a renumbered copy of the list. One parser may
 * parse many times, and each parse replaces what the one before it left.
 */
#include "engine/playlist/m3u8_parser.h"

#include <string>

#include "playlist_test_dir.h"

namespace {

using M3U8Parser = PlaylistTestDir;

// orphan.ts has no #EXTINF before it and becomes no segment, the blank line is skipped, and the
// unknown tag is ignored, so three segments remain.
TEST_F(M3U8Parser, MediaPlaylistSegmentsTimesAndStreamMarks) {
    const std::string path = Write("list.m3u8",
                                   "#EXTM3U\n"
                                   "#EXT-X-TARGETDURATION:11\n"
                                   "#EXT-X-MEDIA-SEQUENCE:7\n"
                                   "\n"
                                   "orphan.ts\n"
                                   "#EXTINF:10.9,\n"
                                   "#EXT-TAVO-OPTS:1000\n"
                                   "s0.ts\n"
                                   "#EXT-X-DISCONTINUITY\n"
                                   "#EXTINF:10.9,\n"
                                   "#EXT-TAVO-OPTS:500\n"
                                   "s1.ts\n"
                                   "#UNKNOWN-TAG:x\n"
                                   "#EXTINF:10.9,\n"
                                   "s2.ts\n"
                                   "#EXT-X-ENDLIST\n");
    RefPtr<CM3U8Parser> parser(new CM3U8Parser);
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    EXPECT_EQ(parser->GetKind(), PLAYLIST_KIND_M3U8);
    EXPECT_FALSE(parser->IsVariantList());
    ASSERT_EQ(parser->GetSegmentCount(), 3);
    // Each 10.9 s #EXTINF is kept as 10000 ms (whole seconds only), so 3 × 10000 = 30000; the byte
    // total is the #EXT-TAVO-OPTS sizes, 1000 + 500 + 0.
    EXPECT_EQ(parser->GetTotalDuration(), 30000);
    EXPECT_EQ(parser->GetTotalBytes(), 1500);
    EXPECT_EQ(parser->GetTargetDuration(), 11);
    EXPECT_EQ(parser->GetMediaSequence(), 7);
    EXPECT_TRUE(parser->HasEndList());

    struct Expected {
        const char* url;
        int64_t start, byte_size, byte_offset;
        bool new_stream;
    };
    // start and byte_offset are running sums of the earlier segments: s1 starts at 10000 with
    // offset 1000, and s2 at 20000 with 1500. s2 has no OPTS line, so its size is 0, and only s1,
    // the segment after the discontinuity, starts a new stream.
    const Expected expected[] = {{"s0.ts", 0, 1000, 0, false},
                                 {"s1.ts", 10000, 500, 1000, true},
                                 {"s2.ts", 20000, 0, 1500, false}};
    for (int i = 0; i < 3; ++i) {
        SegmentInfo info;
        ASSERT_EQ(parser->GetSegment(i, &info), 1);
        EXPECT_STREQ(info.url, expected[i].url);
        EXPECT_EQ(info.duration, 10000);
        EXPECT_EQ(info.start, expected[i].start);
        EXPECT_EQ(info.byte_size, expected[i].byte_size);
        EXPECT_EQ(info.byte_offset, expected[i].byte_offset);
        EXPECT_EQ(info.new_stream, expected[i].new_stream) << i;
    }
    SegmentInfo info;
    // Indexes outside 0..count-1 return 0, and SetSegmentUrl also rejects a null URL.
    EXPECT_EQ(parser->GetSegment(-1, &info), 0);
    EXPECT_EQ(parser->GetSegment(3, &info), 0);
    EXPECT_EQ(parser->SetSegmentUrl(3, "x"), 0);
    EXPECT_EQ(parser->SetSegmentUrl(0, nullptr), 0);
    ASSERT_EQ(parser->SetSegmentUrl(1, "http://h/s1.ts"), 1);
    parser->GetSegment(1, &info);
    EXPECT_STREQ(info.url, "http://h/s1.ts");
    VariantInfo variant;
    // A media playlist holds no variants, so even index 0 fails.
    EXPECT_EQ(parser->GetVariant(0, &variant), 0);
}

// The HTTPHEADER value is split on commas and each field is trimmed of spaces and tabs: the first
// field becomes the user agent, the second the extra header, and the third is dropped. "TRUE"
// counts as true, and the VexaHLV seek mode marks every segment as a new stream.
TEST_F(M3U8Parser, InHouseTags) {
    const std::string path = Write("list.m3u8",
                                   "#EXTM3U\n"
                                   "#EXT-TAVO-SEEKMODE:VexaHLV\n"
                                   "#EXT-TAVO-HTTPHEADER:  Agent/1.0 \t,\tX-Extra: 1  , ignored\n"
                                   "#EXT-TAVO-HTTPRANGE:TRUE\n"
                                   "#EXT-TAVO-HTTPREDIRECTURL:http://cdn/x/list.m3u8\n"
                                   "#EXTINF:5,\ns0.ts\n#EXTINF:5,\ns1.ts\n");
    RefPtr<CM3U8Parser> parser(new CM3U8Parser);
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    EXPECT_STREQ(parser->GetSeekMode(), "VexaHLV");
    EXPECT_STREQ(parser->GetUserAgent(), "Agent/1.0");
    EXPECT_STREQ(parser->GetExtraHeader(), "X-Extra: 1");
    EXPECT_TRUE(parser->GetHttpRange());
    EXPECT_STREQ(parser->GetRedirectUrl(), "http://cdn/x/list.m3u8");
    for (int i = 0; i < 2; ++i) {
        SegmentInfo info;
        ASSERT_EQ(parser->GetSegment(i, &info), 1);
        EXPECT_TRUE(info.new_stream) << "the seek mode makes every segment a new stream";
    }

    Write("list.m3u8",
          "#EXTM3U\n#EXT-TAVO-HTTPRANGE:yes\n#EXT-TAVO-HTTPREDIRECTURL:\n"
          "#EXTINF:5,\ns0.ts\n");
    // A parse with the same parser resets the earlier facts: "yes" is not taken as true, and an
    // empty redirect value reads back as nullptr, not as an empty string.
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    EXPECT_FALSE(parser->GetHttpRange());
    EXPECT_EQ(parser->GetRedirectUrl(), nullptr);
}

TEST_F(M3U8Parser, MasterPlaylistHasVariantsOnly) {
    const std::string path = Write("master.m3u8",
                                   "#EXTM3U\n"
                                   "#EXT-X-STREAM-INF:BANDWIDTH=800000\n"
                                   "low/index.m3u8\n"
                                   "#EXT-X-STREAM-INF:BANDWIDTH=1600000\n"
                                   "high/index.m3u8\n");
    RefPtr<CM3U8Parser> parser(new CM3U8Parser);
    // #EXT-X-STREAM-INF entries become variants, not segments; BANDWIDTH is not read into
    // bandwidth, and each variant's flag is 1.
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    EXPECT_TRUE(parser->IsVariantList());
    EXPECT_EQ(parser->GetSegmentCount(), 0);
    VariantInfo variant;
    ASSERT_EQ(parser->GetVariant(1, &variant), 1);
    EXPECT_STREQ(variant.url, "high/index.m3u8");
    EXPECT_EQ(variant.bandwidth, 0);
    EXPECT_EQ(variant.flag, 1);
    EXPECT_EQ(parser->GetVariant(2, &variant), 0);
}

TEST_F(M3U8Parser, RejectsWhatIsNotAPlaylist) {
    // Rejected in turn: an empty file, the wrong header "#EXTM3U8", a header that is not at the
    // very start, a list with no segment, a URL with no #EXTINF, and binary zeros.
    const std::string cases[] = {"",
                                 "#EXTM3U8\n#EXTINF:1,\na.ts\n",
                                 "<html>#EXTM3U</html>\n",
                                 "#EXTM3U\n#EXT-X-ENDLIST\n",
                                 "#EXTM3U\nno-extinf.ts\n",
                                 std::string("\0\0\0\0", 4)};
    RefPtr<CM3U8Parser> parser(new CM3U8Parser);
    const std::string good = Write("good.m3u8", "#EXTM3U\n#EXTINF:1,\na.ts\n");
    for (const std::string& text : cases) {
        // Parsing a good file first each time shows that a failed parse also clears the segments
        // the good one left.
        ASSERT_EQ(parser->Parse(good.c_str()), 1);
        EXPECT_EQ(parser->Parse(Write("bad.m3u8", text).c_str()), 0) << text;
        EXPECT_EQ(parser->GetSegmentCount(), 0) << "a failed parse leaves no segments";
    }
    EXPECT_EQ(parser->Parse(nullptr), 0);
    EXPECT_EQ(parser->Parse(""), 0);
    EXPECT_EQ(parser->Parse(Path("missing").c_str()), 0);
}

// One entry past kMaxPlaylistEntries refuses the whole list rather than cutting it short.
TEST_F(M3U8Parser, TooManyEntriesAreRefused) {
    std::string text = "#EXTM3U\n";
    for (size_t i = 0; i <= kMaxPlaylistEntries; ++i) {
        text += "#EXTINF:1,\ns.ts\n";
    }
    RefPtr<CM3U8Parser> parser(new CM3U8Parser);
    EXPECT_EQ(parser->Parse(Write("huge.m3u8", text).c_str()), 0);
    EXPECT_EQ(parser->GetSegmentCount(), 0);
}

// The file has no final newline, and the appended text adds one before the first new tag. An empty
// redirect URL appends nothing, and the range is written in lower case.
TEST_F(M3U8Parser, AppendedFactsAreReadBackByTheNextParse) {
    const std::string path = Write("list.m3u8", "#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST");
    RefPtr<CM3U8Parser> writer(new CM3U8Parser);
    writer->SetHttpRange(path.c_str(), true);
    writer->SetRedirectUrl(path.c_str(), "http://cdn/v/list.m3u8");
    writer->SetRedirectUrl(path.c_str(), "");
    EXPECT_EQ(Read(path),
              "#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n#EXT-TAVO-HTTPRANGE:true\n"
              "#EXT-TAVO-HTTPREDIRECTURL:http://cdn/v/list.m3u8");
    RefPtr<CM3U8Parser> reader(new CM3U8Parser);
    ASSERT_EQ(reader->Parse(path.c_str()), 1);
    EXPECT_TRUE(reader->GetHttpRange());
    EXPECT_STREQ(reader->GetRedirectUrl(), "http://cdn/v/list.m3u8");

    writer->SetHttpRange(Path("missing").c_str(), false);
    // SetHttpRange stores the flag on the parser even when the file cannot be opened.
    EXPECT_FALSE(writer->GetHttpRange()) << "the flag changes even when the file cannot be opened";
}

// Localize writes CRLF endings and cuts #EXTINF values to whole seconds (9.8 gives 9). It renames
// the segments 0.ts, 1.ts and so on, and adds one 1-second segment before #EXT-X-ENDLIST. The line
// after #EXT-X-ENDLIST is not copied.
TEST_F(M3U8Parser, LocalizeNumbersSegmentsAndAddsOneAtTheEnd) {
    const std::string path = Write("list.m3u8",
                                   "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:9.8,\n"
                                   "http://h/a.ts\n#EXTINF:4,\nb.ts\n#EXT-X-ENDLIST\nignored\n");
    RefPtr<CM3U8Parser> parser(new CM3U8Parser);
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    const std::string out = Path("local.m3u8");
    // Segment names take the folder of the second argument, "/cache/v1/" here; with nullptr they
    // stay bare.
    ASSERT_EQ(parser->Localize(out.c_str(), "/cache/v1/1.m3u8"), 1);
    EXPECT_EQ(Read(out),
              "#EXTM3U\r\n#EXT-X-TARGETDURATION:10\r\n#EXTINF:9,\r\n/cache/v1/0.ts\r\n"
              "#EXTINF:4,\r\n/cache/v1/1.ts\r\n#EXTINF:1,\r\n/cache/v1/2.ts\r\n#EXT-X-ENDLIST\r\n");
    ASSERT_EQ(parser->Localize(out.c_str(), nullptr), 1);
    EXPECT_EQ(Read(out),
              "#EXTM3U\r\n#EXT-X-TARGETDURATION:10\r\n#EXTINF:9,\r\n0.ts\r\n"
              "#EXTINF:4,\r\n1.ts\r\n#EXTINF:1,\r\n2.ts\r\n#EXT-X-ENDLIST\r\n");
    // Writing to /dev/full fails, so the return of 0 shows that write errors reach the caller.
    EXPECT_EQ(parser->Localize("/dev/full", nullptr), 0) << "a full disk fails, not cuts short";
}

}  // namespace
