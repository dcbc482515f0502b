/*
 * Tests the Downloading table through its static calls. Rows are added with Add and read back
 * through the fixture's Row and IdOf. The tests cover a full field round trip and the cell types
 * in storage, priority order and status changes, the sort of the finished list, moving a playlist
 * into its per-id folder, deleting a row, and telling a failed read from an empty table.
 */
#include "downloads/downloading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/setting.h"
#include "tests/downloads/download_test_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using vexa::Downloading;
using vexa::SqlRow;

class DownloadingTable : public download_test::DownloadTest {
protected:
    int Add(const std::string& name, const std::string& url, int status = vexa::kDownloadWaiting) {
        Downloading record;
        record.name = name;
        record.url = url;
        record.status = status;
        EXPECT_TRUE(Downloading::insert(record));
        // The row is found again by its url, so every url added in one test must be unique.
        return IdOf(url);
    }
};

TEST_F(DownloadingTable, StoresEveryFieldAsTheClientDidAndReadsItBack) {
    Downloading record;
    // Quotes and a semicolon in the texts check that the statements built from text store them
    // literally.
    record.name = "It's \"quoted\"; drop table Downloading;--";
    record.url = "/tmp/o'clock.m3u8";
    record.progress = 42;
    record.status = vexa::kDownloadPaused;
    // Five billion is over 2^32, so the size must survive as a 64-bit value.
    record.size = 5000000000ULL;
    record.duration = 123456;
    record.playPosition = 7;
    record.playTime = 1700000000;
    record.thumbnailUrl = "http://x/t.jpg";
    record.downloadVideoId = 99;
    record.downloadVideoInfoUrl = "http://x/v?id=99";
    ASSERT_TRUE(Downloading::insert(record));

    std::optional<Downloading> back = Downloading::getDownloadingByUrl(record.url);
    ASSERT_TRUE(back);
    EXPECT_GT(back->id, 0);
    EXPECT_EQ(back->name, record.name);
    EXPECT_EQ(back->referrer, "");
    EXPECT_EQ(back->progress, 42);
    EXPECT_EQ(back->status, vexa::kDownloadPaused);
    EXPECT_EQ(back->size, 5000000000ULL);
    EXPECT_EQ(back->duration, 123456);
    EXPECT_EQ(back->mediaInfo, "");
    EXPECT_EQ(back->playPosition, 7);
    EXPECT_EQ(back->playTime, 1700000000);
    EXPECT_EQ(back->thumbnailUrl, record.thumbnailUrl);
    EXPECT_EQ(back->downloadVideoId, 99);
    EXPECT_EQ(back->downloadVideoInfoUrl, record.downloadVideoInfoUrl);

    // The cells hold what the text-built statements stored: numbers as integers, missing
    // texts as the empty text (not NULL, not "(null)").
    vexa::DatabaseHelper helper;
    // typeof and quote show how each value is stored in its cell, which reading it back through
    // the struct would hide.
    auto types = helper.query(
        "select typeof(Name),typeof(Referrer),typeof(Progress),typeof(Size),typeof(PlayTime),"
        "quote(MediaInfo) from Downloading");
    ASSERT_TRUE(types);
    const SqlRow& row = types->front();
    EXPECT_EQ(row.at("typeof(Name)"), "text");
    EXPECT_EQ(row.at("typeof(Referrer)"), "text");
    EXPECT_EQ(row.at("typeof(Progress)"), "integer");
    EXPECT_EQ(row.at("typeof(Size)"), "integer");
    EXPECT_EQ(row.at("typeof(PlayTime)"), "integer");
    EXPECT_EQ(row.at("quote(MediaInfo)"), "''");
}

TEST_F(DownloadingTable, PriorityQueueOrderAndStatusChanges) {
    const int done = Add("done", "/d", vexa::kDownloadDone);
    const int a = Add("a", "/a");
    const int b = Add("b", "/b");
    // Only unfinished downloads raise the priority of the next one.
    EXPECT_EQ(Row(done)->priority, 0);
    EXPECT_EQ(Row(a)->priority, 0);
    EXPECT_EQ(Row(b)->priority, 1);
    EXPECT_EQ(Downloading::getNextDownloading()->id, a);

    ASSERT_TRUE(Downloading::updateStatus(a, vexa::kDownloadRunning));
    // Once `a` is running, it is no longer a candidate for the next download.
    EXPECT_EQ(Downloading::getNextDownloading()->id, b);
    ASSERT_TRUE(Downloading::updateProgress(a, 30, 1234, 8000));
    EXPECT_EQ(Row(a)->progress, 30);
    EXPECT_EQ(Row(a)->size, 1234u);
    EXPECT_EQ(Row(a)->duration, 8000);

    const int failed = Add("f", "/f", vexa::kDownloadFailed);
    // stopAll pauses waiting and running rows, leaves done and failed ones as they are, and so
    // leaves nothing to start next.
    ASSERT_TRUE(Downloading::stopAll());
    EXPECT_EQ(Row(a)->status, vexa::kDownloadPaused);
    EXPECT_EQ(Row(b)->status, vexa::kDownloadPaused);
    EXPECT_EQ(Row(done)->status, vexa::kDownloadDone);
    EXPECT_EQ(Row(failed)->status, vexa::kDownloadFailed);
    EXPECT_FALSE(Downloading::getNextDownloading());

    std::vector<Downloading> all = Downloading::getDownloading();
    ASSERT_EQ(all.size(), 4u);
    // `failed` was added last, so it comes first.
    EXPECT_EQ(all.front().id, failed) << "newest first";
    EXPECT_EQ(all.back().id, done);
}

TEST_F(DownloadingTable, FinishedListSortsByLastPathComponentIgnoringCase) {
    Add("z/beta", "/1", vexa::kDownloadDone);
    Add("Alpha", "/2", vexa::kDownloadDone);
    Add("a/b/alpha2", "/3", vexa::kDownloadDone);
    Add("Gamma", "/4", vexa::kDownloadWaiting);
    std::vector<std::string> names;
    for (const Downloading& d : Downloading::getDownloading(vexa::kDownloadDone)) {
        names.push_back(d.name);
    }
    // Sorting uses only the part after the last slash: alpha, alpha2, beta. The waiting Gamma is
    // left out by the status filter.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "a/b/alpha2", "z/beta"}));
}

TEST_F(DownloadingTable, PlaylistMovesIntoTheFolderOnce) {
    const std::string source = appFolder_.WriteFile("src.m3u8", "first");
    // Asking for the folder creates it.
    const std::filesystem::path folder = Downloading::getM3u8Folder(7);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Downloading::getM3u8FilePath(7), folder / "1.m3u8");

    // The source is moved, not copied, and the call returns the destination path.
    EXPECT_EQ(Downloading::copyPathToPath(source, folder), (folder / "1.m3u8").string());
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_EQ(vexa::test::ReadWholeFile(folder / "1.m3u8"), "first");

    // Started again, the playlist already there wins, even when the source has gone.
    const std::string second = appFolder_.WriteFile("src2.m3u8", "second");
    EXPECT_EQ(Downloading::copyPathToPath(second, folder), (folder / "1.m3u8").string());
    EXPECT_EQ(vexa::test::ReadWholeFile(folder / "1.m3u8"), "first");
    // With neither a source file nor a playlist at the destination, the result is the empty text.
    // An empty source gives the same.
    EXPECT_EQ(Downloading::copyPathToPath(appFolder_.path() + "/gone.m3u8", folder / "x"), "");
    EXPECT_EQ(Downloading::copyPathToPath("", folder / "y"), "");
}

TEST_F(DownloadingTable, DeleteRemovesFolderAndRowOnly) {
    const int a = Add("a", "/a");
    const int b = Add("b", "/b");
    appFolder_.WriteFile("__ignore/Download/" + std::to_string(a) + "/0.mav", "x");
    ASSERT_TRUE(Downloading::deleteById(a));
    // The folder for `b` was created by getM3u8Folder(b), so its parent is the download root,
    // where `a`'s folder had been written.
    EXPECT_FALSE(
        std::filesystem::exists(Downloading::getM3u8Folder(b).parent_path() / std::to_string(a)));
    EXPECT_FALSE(Row(a));
    EXPECT_TRUE(Row(b));
}

TEST_F(DownloadingTable, UnreadableTableIsNotAnEmptyOne) {
    Add("a", "/a");
    EXPECT_EQ(Downloading::getAllIds()->size(), 1u);
    vexa::DatabaseHelper helper;
    ASSERT_TRUE(helper.executeNonQuery("drop table Downloading"));
    // With the table gone, nullopt stands for the failure, so callers never mistake it for an
    // empty vector.
    EXPECT_FALSE(Downloading::getAllIds());
}

}  // namespace
