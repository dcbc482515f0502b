#include "engine/cache/playlist_catch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/cache/catch_manager.h"
#include "engine/playlist/m3u8_parser.h"
#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using vexa::test::ReceivedRequest;
using vexa::test::ScriptedHttpServer;
using vexa::test::ScriptedReply;
using vexa::test::TempDir;

int WaitStatusNot(CPlaylistCatch* catcher, int status) {
    cache_test::WaitForCatcher(catcher, [&] { return catcher->GetState() != status; });
    return catcher->GetState();
}

// Ten segments of 10 s served by script: `fails(index, attempt)` says which answers are 404.
class Scheduling : public ::testing::Test {
protected:
    RefPtr<CPlaylistCatch> MakeCatcher(std::function<bool(int, int)> fails) {
        fails_ = std::move(fails);
        server_.SetHandler([this](const ReceivedRequest& req) {
            const int index = std::stoi(req.target.substr(5));
            std::lock_guard<std::mutex> lock(mutex_);
            const int attempt = attempts_[static_cast<size_t>(index)]++;
            order_.push_back(index);
            if (fails_(index, attempt)) {
                return ScriptedReply::Status(404, "Not Found");
            }
            const std::string body(188 * 10, static_cast<char>('a' + index));
            return keep_alive_ ? ScriptedReply::KeepAliveOk(body) : ScriptedReply::Ok(body);
        });
        std::string text = "#EXTM3U\n";
        for (int i = 0; i < 10; ++i) {
            text += "#EXTINF:10,\n/seg/" + std::to_string(i) + "\n";
        }
        text += "#EXT-X-ENDLIST\n";
        const std::string path = dir_.WriteFile("list.m3u8", text);
        RefPtr<CM3U8Parser> parser(new CM3U8Parser);
        EXPECT_EQ(parser->Parse(path.c_str()), 1);
        return RefPtr<CPlaylistCatch>(new CM3U8Catch(
            parser.get(), 0, server_.Url("/list.m3u8").c_str(), dir_.path().c_str()));
    }
    std::vector<int> Order() {
        std::lock_guard<std::mutex> lock(mutex_);
        return order_;
    }

    ScriptedHttpServer server_;
    TempDir dir_;
    std::mutex mutex_;
    std::vector<int> attempts_ = std::vector<int>(10);  // guarded by mutex_
    std::vector<int> order_;                            // guarded by mutex_
    std::function<bool(int, int)> fails_;
    bool keep_alive_ = false;  // the server keeps its connections open
};

TEST_F(Scheduling, AFailedSegmentIsRetriedAfterTheOthers) {
    RefPtr<CPlaylistCatch> catcher =
        MakeCatcher([](int index, int attempt) { return index == 4 && attempt == 0; });
    catcher->Start();
    ASSERT_EQ(WaitStatusNot(catcher.get(), CATCH_DOWNLOADING), CATCH_DONE);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4}));
    EXPECT_EQ(catcher->GetProgressPercent(), 100);
    EXPECT_EQ(catcher->GetDownloadedDurationMs(), 100000);
    EXPECT_EQ(catcher->GetTotalBytes(), 10 * 188 * 10);
    catcher->Stop(true);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cache_test::ReadCacheFile(dir_.path() + "/" + std::to_string(i) + ".mav").body,
                  std::string(188 * 10, static_cast<char>('a' + i)));
    }
}

// Segments of one server that keeps its connections come one after another over one.
TEST_F(Scheduling, SegmentsShareTheServersKeptConnection) {
    keep_alive_ = true;
    RefPtr<CPlaylistCatch> catcher = MakeCatcher([](int, int) { return false; });
    catcher->Start();
    ASSERT_EQ(WaitStatusNot(catcher.get(), CATCH_DOWNLOADING), CATCH_DONE);
    catcher->Stop(true);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(server_.connections_accepted(), 1u);
}

TEST_F(Scheduling, SevenConsecutiveFailuresGiveUpAndStartTriesAgain) {
    RefPtr<CPlaylistCatch> catcher = MakeCatcher([](int index, int) { return index < 7; });
    catcher->Start();
    ASSERT_EQ(WaitStatusNot(catcher.get(), CATCH_DOWNLOADING), CATCH_FAILED);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "six failures of 10 s go on";
    catcher->Start();
    EXPECT_EQ(catcher->GetState(), CATCH_DOWNLOADING);
    catcher->Stop(true);
    catcher->Stop(true);
    EXPECT_EQ(catcher->GetState(), CATCH_DONE) << "stopped by the second Stop only";
}

TEST_F(Scheduling, FailuresThatNeverEndGiveUpEvenWhenSeparated) {
    RefPtr<CPlaylistCatch> catcher =
        MakeCatcher([](int index, int) { return index == 2 || index == 5; });
    catcher->Start();
    ASSERT_EQ(WaitStatusNot(catcher.get(), CATCH_DOWNLOADING), CATCH_FAILED);
    std::vector<int> failed;
    for (int index : Order()) {
        if (index == 2 || index == 5) {
            failed.push_back(index);
        }
    }
    // The first try of each is separated by good segments; after that nothing completes in
    // between, and seven such tries of 10 s make the run longer than 60 s.
    EXPECT_EQ(failed, (std::vector<int>{2, 5, 2, 5, 2, 5, 2, 5, 2}));
    catcher->Stop(true);
}

// A server that lets a request run into the I/O time-out (300 ms here) without sending a byte
// costs the whole time-out every try: the segment is given up after kMaxSilentAttempts tries
// in a row, however short it is. It used to be retried until the failures added up to a
// minute of media, which for segments of a second is an hour of silence at the usual 30 s.
// A slow body and a server that answers again are not silence.
TEST(SilentServer, ASegmentIsGivenUpAfterAFewSilentTriesInARow) {
    struct Case {
        const char* name;
        // The answer to the `attempt`-th request (from 0) of the second segment.
        std::function<ScriptedReply(int attempt, const ReceivedRequest& req,
                                    const std::string& body)>
            reply;
        int status;
        int requests;  // of the second segment
    };
    // `bytes` of which only the first `sent` go out; the connection stays open.
    const auto silent = [](std::string bytes, size_t sent) {
        ScriptedReply reply{std::move(bytes)};
        reply.stall_after = sent;
        return reply;
    };
    const std::string never_sent = "HTTP/1.1 200 OK\r\n\r\n";
    const std::vector<Case> cases = {
        {"no answer at all",
         [&](int, const ReceivedRequest&, const std::string&) { return silent(never_sent, 0); },
         CATCH_FAILED, kMaxSilentAttempts},
        {"a head, then no body",
         [&](int, const ReceivedRequest&, const std::string& body) {
             const std::string head =
                 "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
             return silent(head + body, head.size());
         },
         CATCH_FAILED, kMaxSilentAttempts},
        // The first request brings bytes; the reconnections for the rest bring none.
        {"ranges, silent after the first bytes",
         [&](int attempt, const ReceivedRequest& req, const std::string& body) {
             ScriptedReply reply = cache_test::RangeReply(body, req);
             reply.stall_after = attempt == 0 ? reply.bytes.size() - body.size() + 5000 : 0;
             return reply;
         },
         CATCH_FAILED, 1 + kMaxSilentAttempts},
        {"silent twice, then an answer",
         [&](int attempt, const ReceivedRequest&, const std::string& body) {
             return attempt < 2 ? silent(never_sent, 0) : ScriptedReply::Ok(body);
         },
         CATCH_DONE, 3},
        {"a body slower in all than the time-out, never silent that long",
         [&](int, const ReceivedRequest&, const std::string& body) {
             ScriptedReply reply = ScriptedReply::Ok(body);
             reply.bytes_per_second = body.size();  // a second for the whole body
             return reply;
         },
         CATCH_DONE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = cache_test::MakeBody(188 * 400, 3);
        ScriptedHttpServer server;
        std::atomic<int> attempts{0};
        server.SetHandler([&](const ReceivedRequest& req) {
            if (req.target == "/seg/0") {
                return ScriptedReply::Ok(body);
            }
            return c.reply(attempts++, req, body);
        });
        TempDir dir;
        // Ranges asked for from the first request, so that a cut download reconnects.
        const std::string list = dir.WriteFile(
            "list.m3u8",
            "#EXTM3U\n#EXT-TAVO-HTTPRANGE:true\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n/seg/0\n"
            "#EXTINF:1,\n/seg/1\n#EXT-X-ENDLIST\n");
        RefPtr<CM3U8Parser> parser(new CM3U8Parser);
        ASSERT_EQ(parser->Parse(list.c_str()), 1);
        RefPtr<CPlaylistCatch> catcher(
            new CM3U8Catch(parser.get(), 0, server.Url("/list.m3u8").c_str(), dir.path().c_str()));
        catcher->SetIoTimeout(300);
        catcher->Start();
        EXPECT_EQ(WaitStatusNot(catcher.get(), CATCH_DOWNLOADING), c.status);
        catcher->Stop(true);
        EXPECT_EQ(attempts.load(), c.requests);
        EXPECT_TRUE(catcher->FindItem(0)->IsComplete()) << "the other segment is cached";
        RefPtr<CCatchItem> item = catcher->FindItem(1);
        ASSERT_TRUE(item);
        if (c.status == CATCH_FAILED) {
            EXPECT_EQ(item->GetState(), ITEM_FAILED);
            EXPECT_NE(item->GetFailure().find("sent nothing for 0.3 s (3 times in a row)"),
                      std::string::npos)
                << item->GetFailure();
        } else {
            EXPECT_TRUE(cache_test::ReadCacheFile(dir.path() + "/1.mav").body == body);
        }
    }
}

// The player's way in: a segment made current and read through its item while it downloads;
// no network mode stops the download and serves only what the file holds.
TEST_F(Scheduling, ReaderOfASegmentMadeCurrent) {
    RefPtr<CPlaylistCatch> catcher = MakeCatcher([](int, int) { return false; });
    catcher->Start();
    RefPtr<CCatchItem> item = catcher->GetItem(7, nullptr, 0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetIndex(), 7);
    EXPECT_EQ(catcher->OpenItemReader(item.get()), 1);
    char buffer[188 * 10];
    int got = 0;
    while (got < static_cast<int>(sizeof buffer)) {
        const int n = item->ReadNext(buffer + got, static_cast<int>(sizeof buffer) - got, 5000);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'h'));
    catcher->CloseItemReader(item.get());
    const std::vector<int> order = Order();
    EXPECT_EQ(order.front(), 0) << "segment 0 starts with the thread";
    EXPECT_NE(std::find(order.begin(), order.end(), 7), order.end());

    catcher->SetMode(ITEM_MODE_NO_NETWORK);
    RefPtr<CCatchItem> later = catcher->GetItem(9, nullptr, 0);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->WaitSettled(5000));
    EXPECT_TRUE(later->IsComplete() || later->GetState() == ITEM_STOPPED);
    catcher->Stop(true);
}

// Seeking by URL: the player hands a URL that carries its own start; the item gets a file of
// its own, takes the segment's place in the table and list, and never uses ranges.
TEST_F(Scheduling, ItemForASeekUrlReplacesTheSegment) {
    RefPtr<CPlaylistCatch> catcher = MakeCatcher([](int, int) { return false; });
    catcher->SetSeekByUrl(true);
    catcher->Start();
    const std::string seek_url = server_.Url("/seg/3?start=1000");
    RefPtr<CCatchItem> item = catcher->GetItem(3, seek_url.c_str(), 1000);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->IsSeekByUrl());
    std::string path;
    item->GetPath(&path);
    EXPECT_EQ(path, dir_.path() + "/3_1000.mav");
    EXPECT_EQ(catcher->FindItem(3).get(), item.get());
    EXPECT_EQ(catcher->FindIndexByUrl(seek_url.c_str()), 3);
    EXPECT_EQ(catcher->GetItem(3, seek_url.c_str(), 1000).get(), item.get())
        << "same URL, same item";
    EXPECT_TRUE(item->WaitSettled(5000));
    EXPECT_TRUE(item->IsComplete());
    catcher->Stop(true);
    for (const ReceivedRequest& req : server_.Requests()) {
        EXPECT_EQ(req.Header("Range"), "") << req.target;
    }
}

}  // namespace
