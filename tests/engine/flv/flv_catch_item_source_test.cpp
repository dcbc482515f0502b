#include "engine/flv/flv_catch_item_source.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/ref_count.h"
#include "engine/cache/catch_item.h"
#include "engine/flv/flv_splitter.h"
#include "tests/engine/flv/memory_flv_source.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace {

using namespace vexa::test;

// Counts the reads that reach the item.
class CountingSource : public FlvSource {
public:
    explicit CountingSource(FlvSource* inner) : inner_(inner) {}
    bool Open() override { return inner_->Open(); }
    void Close() override { inner_->Close(); }
    int Read(uint8_t* buffer, int length) override {
        ++reads;
        return inner_->Read(buffer, length);
    }
    bool Seek(int64_t position) override { return inner_->Seek(position); }
    int64_t Tell() override { return inner_->Tell(); }

    int reads = 0;

private:
    FlvSource* inner_;
};

// The splitter on a segment that lighttpd sends slowly: it reads the header, the metadata
// and the sequence headers while the rest is still on its way, and finds what it finds in
// the whole file.
TEST(FlvCatchItemSource, SplitterReadsASegmentWhileItDownloads) {
    WebServerOptions options;
    options.document_root = MediaFolder() + "/flv";
    options.kbytes_per_second = 256;
    WebServerFixture server(options);
    TempDir dir;
    RefPtr<CCatchItem> item(
        new CCatchItem(server.Url("/long.flv").c_str(), (dir.path() + "/0.mav").c_str(), 0));
    ASSERT_EQ(item->StartFetch(), ITEM_CONTROL_RUNNING);
    FlvCatchItemSource source(item.get());
    RefPtr<flvsplitter> splitter(new flvsplitter(&source));
    ASSERT_TRUE(splitter->ReadHeader());
    splitter->ReadIndex();
    EXPECT_NE(item->GetState(), ITEM_COMPLETE) << "the test wants a segment still downloading";
    item->StopFetch();
    item->WaitStopped();

    MemoryFlvSource whole(ReadWholeFile(MediaPath("flv/long.flv")));
    RefPtr<flvsplitter> reference(new flvsplitter(&whole));
    ASSERT_TRUE(reference->ReadHeader());
    reference->ReadIndex();
    ASSERT_EQ(splitter->keyframes().size(), reference->keyframes().size());
    for (size_t i = 0; i < reference->keyframes().size(); ++i) {
        EXPECT_EQ(splitter->keyframes()[i].position, reference->keyframes()[i].position);
        EXPECT_EQ(splitter->keyframes()[i].time, reference->keyframes()[i].time);
    }
    EXPECT_EQ(splitter->codec_config(), reference->codec_config());
    EXPECT_EQ(splitter->GetDuration(), reference->GetDuration());
}

// The item of `path` on `server`, fetched until it settled (complete or failed).
RefPtr<CCatchItem> SettledItem(const WebServerFixture& server, const char* path,
                               const TempDir& dir) {
    RefPtr<CCatchItem> item(
        new CCatchItem(server.Url(path).c_str(), (dir.path() + "/0.mav").c_str(), 0));
    item->StartFetch();
    EXPECT_TRUE(item->WaitSettled(20000));
    return item;
}

// A segment the server does not have: the failed item answers at once that nothing will
// come, so the header is not tried eleven times.
TEST(FlvCatchItemSource, FailedItemEndsTheHeaderAttemptsAtOnce) {
    WebServerFixture server;
    TempDir dir;
    RefPtr<CCatchItem> item = SettledItem(server, "/missing.flv", dir);
    ASSERT_EQ(item->GetState(), ITEM_FAILED);
    FlvCatchItemSource item_source(item.get());
    CountingSource source(&item_source);
    RefPtr<flvsplitter> splitter(new flvsplitter(&source));
    EXPECT_FALSE(splitter->ReadHeader());
    EXPECT_EQ(source.reads, 1);
}

// A splitter made on the item a player core is reading (a seek inside the current segment
// does that) reads with a position of its own: the core's reader goes on where it was.
TEST(FlvCatchItemSource, SplitterLeavesTheCoreReaderWhereItWas) {
    WebServerOptions options;
    options.document_root = MediaFolder() + "/flv";
    WebServerFixture server(options);
    TempDir dir;
    RefPtr<CCatchItem> item = SettledItem(server, "/seg0.flv", dir);
    ASSERT_EQ(item->GetState(), ITEM_COMPLETE);
    const std::string file = ReadWholeFile(MediaPath("flv/seg0.flv"));
    ASSERT_GT(file.size(), 4096u);

    item->OpenReader();
    std::string read(1000, '\0');
    ASSERT_EQ(item->ReadNext(read.data(), 1000, 1000), 1000);
    {
        FlvCatchItemSource source(item.get());
        RefPtr<flvsplitter> splitter(new flvsplitter(&source));
        ASSERT_TRUE(splitter->ReadHeader());
        splitter->ReadIndex();
        EXPECT_FALSE(splitter->keyframes().empty());
    }
    read.resize(2000);
    ASSERT_EQ(item->ReadNext(read.data() + 1000, 1000, 1000), 1000);
    EXPECT_EQ(read, file.substr(0, 2000));
    item->CloseReader();
}

}  // namespace
