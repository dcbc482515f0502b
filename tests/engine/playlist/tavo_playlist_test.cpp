/*
 * Checks CPlaylistParser on the #TAVO-PLAYLIST format. Its #EXTINF durations are milliseconds and
 * its #EXT-TAVO-OPTS values are byte sizes, added up into each segment's start and offset.
 * UpdateSegment writes the list back to its file, and WriteSingleSegmentPlaylist makes a one-entry
 * list for a plain media URL. A list that begins with #EXTM3U is refused.
 */
#include <string>

#include "engine/playlist/playlist_parser.h"
#include "playlist_test_dir.h"

namespace {

using TavoPlaylist = PlaylistTestDir;

// Traced: segment 0 is 1500 ms and 100 bytes. Segment 1 has neither tag, so it is 0 and 0,
// starting at 1500 with offset 100. Segment 2 also starts at 1500 with offset 100 and is 2500 ms
// and 300 bytes, giving totals of 4000 and 400. "True" reads as true, and the blank line adds
// nothing.
TEST_F(TavoPlaylist, ReadsSegmentsInMillisecondsWithRunningSums) {
    const std::string path = Write("1.m3u8",
                                   "#TAVO-PLAYLIST\n"
                                   "#EXTINF:   1500,\n#EXT-TAVO-OPTS: 100,\nhttp://h/0.mp4\n"
                                   "\n"
                                   "http://h/1.mp4\n"
                                   "#EXTINF: 2500,\n#EXT-TAVO-OPTS: 300,\nhttp://h/2.mp4\n"
                                   "#EXT-TAVO-HTTPRANGE:True\n#TAVO-ENDLIST\n");
    RefPtr<CPlaylistParser> parser(new CPlaylistParser);
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    EXPECT_EQ(parser->GetKind(), PLAYLIST_KIND_TAVO);
    ASSERT_EQ(parser->GetSegmentCount(), 3);
    EXPECT_EQ(parser->GetTotalDuration(), 4000);
    EXPECT_EQ(parser->GetTotalBytes(), 400);
    EXPECT_TRUE(parser->GetHttpRange());
    SegmentInfo info;
    ASSERT_EQ(parser->GetSegment(1, &info), 1);
    EXPECT_STREQ(info.url, "http://h/1.mp4");
    EXPECT_EQ(info.duration, 0) << "pending values reset after each segment";
    EXPECT_EQ(info.start, 1500);
    EXPECT_EQ(info.byte_offset, 100);
    EXPECT_TRUE(info.new_stream);
    ASSERT_EQ(parser->GetSegment(2, &info), 1);
    EXPECT_EQ(info.start, 1500);
    EXPECT_EQ(info.byte_offset, 100);
    EXPECT_EQ(info.byte_size, 300);

    // A header with no segments still parses with 1, but Localize on it fails; an #EXTM3U file is
    // rejected by this parser.
    RefPtr<CPlaylistParser> empty(new CPlaylistParser);
    EXPECT_EQ(empty->Parse(Write("e", "#TAVO-PLAYLIST\n").c_str()), 1);
    EXPECT_EQ(empty->GetSegmentCount(), 0);
    EXPECT_EQ(empty->Parse(Write("m", "#EXTM3U\n#EXTINF:1,\na.ts\n").c_str()), 0);
    EXPECT_EQ(empty->Localize(Path("out").c_str(), nullptr), 0);
}

TEST_F(TavoPlaylist, UpdateSegmentSavesAFileThatReadsBackTheSame) {
    const std::string path = Write("1.m3u8",
                                   "#TAVO-PLAYLIST\n#EXTINF: 0,\n#EXT-TAVO-OPTS: 0,\nhttp://h/a\n"
                                   "#EXTINF: 7,\n#EXT-TAVO-OPTS: 9,\nhttp://h/b\n#TAVO-ENDLIST\n");
    RefPtr<CPlaylistParser> parser(new CPlaylistParser);
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    // Save returns 0 and writes nothing while no segment has changed.
    EXPECT_EQ(parser->Save(path.c_str()), 0) << "nothing changed, nothing written";
    // UpdateSegment rewrites the file without a Save call: the totals become 60000 + 7 and
    // 123456789 + 9, and #EXT-TAVO-HTTPRANGE:false is written before #TAVO-ENDLIST.
    parser->UpdateSegment(0, 60000, 0, 123456789, 0);
    EXPECT_EQ(parser->GetTotalDuration(), 60007);
    EXPECT_EQ(parser->GetTotalBytes(), 123456798);
    EXPECT_EQ(Read(path),
              "#TAVO-PLAYLIST\n#EXTINF: 60000,\n#EXT-TAVO-OPTS: 123456789,\nhttp://h/a\n"
              "#EXTINF: 7,\n#EXT-TAVO-OPTS: 9,\nhttp://h/b\n#EXT-TAVO-HTTPRANGE:false\n"
              "#TAVO-ENDLIST\n");

    // A fresh parse of the written file gives segment 1 a start of 60000 and an offset of
    // 123456789, so the changed values survive the save.
    RefPtr<CPlaylistParser> again(new CPlaylistParser);
    ASSERT_EQ(again->Parse(path.c_str()), 1);
    ASSERT_EQ(again->GetSegmentCount(), 2);
    SegmentInfo info;
    again->GetSegment(1, &info);
    EXPECT_STREQ(info.url, "http://h/b");
    EXPECT_EQ(info.start, 60000);
    EXPECT_EQ(info.byte_offset, 123456789);
    EXPECT_EQ(again->GetTotalDuration(), 60007);
}

TEST_F(TavoPlaylist, SingleSegmentPlaylistForAPlainMediaUrl) {
    RefPtr<CPlaylistParser> parser(new CPlaylistParser);
    // The range flag set here, with no file, is the one WriteSingleSegmentPlaylist writes out.
    parser->SetHttpRange(nullptr, true);
    const std::string path = Write("1.m3u8", "old probe bytes");
    // Returns 0 on success and overwrites what the file held; the one entry has duration 0 and the
    // given byte size as its OPTS.
    EXPECT_EQ(WriteSingleSegmentPlaylist(parser.get(), path.c_str(), "http://h/v.mp4", 3000000), 0);
    EXPECT_EQ(Read(path),
              "#TAVO-PLAYLIST\n#EXTINF: 0,\n#EXT-TAVO-OPTS: 3000000,\nhttp://h/v.mp4\n"
              "#EXT-TAVO-HTTPRANGE:true\n#TAVO-ENDLIST\n");
    ASSERT_EQ(parser->Parse(path.c_str()), 1);
    EXPECT_EQ(parser->GetTotalBytes(), 3000000);

    const std::string untouched = Write("2.m3u8", "keep");
    // An empty URL leaves "keep" untouched, and a path in a folder that does not exist writes
    // nothing.
    WriteSingleSegmentPlaylist(parser.get(), untouched.c_str(), "", 1);
    WriteSingleSegmentPlaylist(parser.get(), Path("no/such/dir/1.m3u8").c_str(), "http://h/v", 1);
    EXPECT_EQ(Read(untouched), "keep");
}

}  // namespace
