/*
 * Exercises the catch manager's C-style API end to end against local HTTP servers. Adding an
 * address writes a local playlist into the cache folder and returns an id, starting runs the
 * download, status reports progress, and stop and remove end it. The fixture makes one manager per
 * test and closes it afterwards. WaitDone polls status until it leaves CATCH_DOWNLOADING, and
 * ExpectSegmentsCached compares each served segment with its cached .mav file. The cases cover a
 * redirect, a master playlist, a plain media file, damaged cached playlists, variant names that
 * clash with cache files, adds racing each other, failures, an https address and removal during a
 * download.
 */
#include "engine/cache/catch_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "engine/playlist/m3u8_parser.h"
#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server_fixture.h"

namespace {

using vexa::test::ReadWholeFile;
using vexa::test::TempDir;
using vexa::test::WebRedirect;
using vexa::test::WebServerFixture;
using vexa::test::WebServerOptions;

class CatchManager : public ::testing::Test {
protected:
    void SetUp() override { manager_ = catch_manager_new(); }
    void TearDown() override { catch_manager_close(manager_); }

    // Returns CATCH_DOWNLOADING at once for an id with no catcher, so a caller asserting
    // CATCH_DONE fails instead of hanging. The status starts at CATCH_DOWNLOADING: if the status
    // call writes nothing, the predicate stays false until the 60000 limit runs out.
    int WaitDone(int id) {
        int status = CATCH_DOWNLOADING;
        const RefPtr<CPlaylistCatch> catcher = manager_->FindCatch(id);
        if (!catcher) {
            return status;
        }
        cache_test::WaitForCatcher(
            catcher.get(),
            [&] {
                catch_manager_status(manager_, id, &status, nullptr, nullptr, nullptr, nullptr);
                return status != CATCH_DOWNLOADING;
            },
            60000);
        return status;
    }

    // Every segment of the served playlist is in the cache, byte for byte.
    void ExpectSegmentsCached(const std::string& served_dir, const std::string& cache_dir) {
        int count = 0;
        for (;; ++count) {
            char name[32];
            // For example, count 0 gives "/seg000.ts" and count 12 gives "/seg012.ts".
            std::snprintf(name, sizeof name, "/seg%03d.ts", count);
            const std::string served = ReadWholeFile(served_dir + name);
            if (served.empty()) {
                break;
            }
            const cache_test::CacheHeader header =
                cache_test::ReadCacheFile(cache_dir + "/" + std::to_string(count) + ".mav");
            EXPECT_TRUE(header.complete) << count;
            EXPECT_TRUE(header.body == served) << "segment " << count << " differs";
        }
        // Without this, a served folder holding no segments would end the loop at once and pass
        // with nothing checked.
        EXPECT_GE(count, 3);
    }

    catch_manager_t manager_ = nullptr;
};

// "/old" answers 302 to the real playlist, so relative segment names must resolve against the
// redirect target, not against "/old".
TEST_F(CatchManager, FetchesAnFfmpegHlsPlaylistBehindARedirectAndResolvesRelativeSegments) {
    WebServerOptions options;
    options.redirects.push_back(WebRedirect{"/old", "/video/hls/index.m3u8", true, 302});
    WebServerFixture server(options);
    const std::string served = server.document_root() + "/video/hls";
    std::filesystem::create_directories(served);
    cache_test::MakeHls(served, 4);
    TempDir cache;

    const int id = catch_manager_add(manager_, server.Url("/old").c_str(), cache.path().c_str());
    ASSERT_GE(id, 0) << ::testing::PrintToString(server.AccessLog());
    // Adding the same address again gives back the same id rather than a second catcher.
    EXPECT_EQ(catch_manager_add(manager_, server.Url("/old").c_str(), cache.path().c_str()), id);
    // The local copy's path is recognised as this catcher's playlist even with a different cache
    // folder given.
    EXPECT_EQ(catch_manager_add(manager_, (cache.path() + "/1.m3u8").c_str(), "/elsewhere"), id);
    const std::string local = ReadWholeFile(cache.path() + "/1.m3u8");
    // The local playlist records range support and the final address after the redirect as its own
    // tags.
    EXPECT_NE(local.find("#EXT-TAVO-HTTPRANGE:true"), std::string::npos);
    EXPECT_NE(local.find("#EXT-TAVO-HTTPREDIRECTURL:" + server.Url("/video/hls/index.m3u8")),
              std::string::npos);

    catch_manager_start(manager_, id);
    ASSERT_EQ(WaitDone(id), CATCH_DONE);
    int percent = 0;
    int64_t duration = 0;
    catch_manager_status(manager_, id, nullptr, nullptr, &percent, &duration, nullptr);
    EXPECT_EQ(percent, 100);
    EXPECT_GE(duration, 3000);
    catch_manager_stop(manager_, id);
    ExpectSegmentsCached(served, cache.path());
    // The download also leaves a non-empty desc file in the cache folder.
    EXPECT_FALSE(ReadWholeFile(cache.path() + "/desc").empty());
}

TEST_F(CatchManager, MasterPlaylistIsFollowedToItsFirstVariant) {
    WebServerFixture server;
    const std::string served = server.document_root() + "/low";
    std::filesystem::create_directories(served);
    cache_test::MakeHls(served, 3);
    // Only the first variant has segments on the server, so CATCH_DONE with its segments cached
    // shows that the first variant was the one taken.
    server.WriteFile("master.m3u8",
                     "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000\nlow/index.m3u8\n"
                     "#EXT-X-STREAM-INF:BANDWIDTH=900000\n../../etc/high.m3u8\n");
    TempDir cache;
    const int id =
        catch_manager_add(manager_, server.Url("/master.m3u8").c_str(), cache.path().c_str());
    ASSERT_GE(id, 0);
    // The variant is stored under its own name, index.m3u8, not as 1.m3u8.
    EXPECT_TRUE(std::filesystem::exists(cache.path() + "/index.m3u8"));
    catch_manager_start(manager_, id);
    ASSERT_EQ(WaitDone(id), CATCH_DONE);
    ExpectSegmentsCached(served, cache.path());
}

TEST_F(CatchManager, PlainMediaUrlBecomesAOneSegmentPlaylist) {
    WebServerFixture server;
    // An odd length, 3145733 bytes, so a lost or extra tail shows in the byte-for-byte comparison
    // below.
    const std::string body = cache_test::MakeBody(3 * 1024 * 1024 + 5);
    server.WriteFile("clip.mp4", body);
    TempDir cache;
    const int id =
        catch_manager_add(manager_, server.Url("/clip.mp4").c_str(), cache.path().c_str());
    ASSERT_GE(id, 0);
    RefPtr<CPlaylistParser> parser(new CPlaylistParser);
    // Parse returns 1 on success; the wrapper playlist has one segment, the body's byte count, and
    // range requests enabled.
    ASSERT_EQ(parser->Parse((cache.path() + "/1.m3u8").c_str()), 1);
    ASSERT_EQ(parser->GetSegmentCount(), 1);
    EXPECT_EQ(parser->GetTotalBytes(), static_cast<int64_t>(body.size()));
    EXPECT_TRUE(parser->GetHttpRange());

    catch_manager_start(manager_, id);
    ASSERT_EQ(WaitDone(id), CATCH_DONE);
    int percent = 0;
    int64_t total_bytes = 0;
    catch_manager_status(manager_, id, nullptr, nullptr, &percent, nullptr, &total_bytes);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(total_bytes, static_cast<int64_t>(body.size()));
    EXPECT_TRUE(cache_test::ReadCacheFile(cache.path() + "/0.mav").body == body);
}

// A cached playlist that was damaged (cut, overwritten) is fetched again; it used to be
// taken for the media itself and rewritten into a one-segment playlist of the playlist.
TEST_F(CatchManager, ADamagedCachedPlaylistIsFetchedAgain) {
    // Two segments, so a count of 2 after adding shows that the served list replaced each damaged
    // copy.
    const std::string list =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\na.ts\n#EXTINF:2,\nb.ts\n"
        "#EXT-X-ENDLIST\n";
    vexa::test::ScriptedHttpServer server;
    server.SetHandler([&list](const vexa::test::ReceivedRequest&) {
        return vexa::test::ScriptedReply::Ok(list, "application/vnd.apple.mpegurl");
    });
    for (const std::string& damaged : {std::string("#EXTM"), std::string(4000, '\0'),
                                       std::string("garbage\n#EXTINF:2,\na.ts\n")}) {
        TempDir cache;
        cache.WriteFile("1.m3u8", damaged);
        // A fresh manager for each case, since adding the same address to one manager would return
        // the earlier catcher.
        catch_manager_t manager = catch_manager_new();
        const int id =
            catch_manager_add(manager, server.Url("/list.m3u8").c_str(), cache.path().c_str());
        ASSERT_GE(id, 0);
        EXPECT_EQ(manager->FindCatch(id)->GetParser()->GetSegmentCount(), 2);
        EXPECT_TRUE(ReadWholeFile(cache.path() + "/1.m3u8").starts_with("#EXTM3U"));
        catch_manager_close(manager);
    }
}

// A variant playlist is stored in the cache folder under its own name, beside the folder's
// description and segment files; a variant named like one of them took its place.
TEST_F(CatchManager, AVariantNamedLikeACacheFileKeepsApart) {
    for (const std::string& name : {std::string("desc"), std::string("0.mav")}) {
        SCOPED_TRACE(name);
        vexa::test::ScriptedHttpServer server;
        server.SetHandler([&name](const vexa::test::ReceivedRequest& request) {
            if (request.target == "/master.m3u8") {
                return vexa::test::ScriptedReply::Ok(
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100000\n" + name + "\n");
            }
            if (request.target == "/" + name) {
                return vexa::test::ScriptedReply::Ok(
                    "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\na.ts\n#EXTINF:2,\nb.ts\n"
                    "#EXT-X-ENDLIST\n");
            }
            // Every other request gets a body of 5000 bytes plus the target's length, so different
            // segments differ in size.
            return vexa::test::ScriptedReply::Ok(
                cache_test::MakeBody(5000 + request.target.size()));
        });
        TempDir cache;
        const int id =
            catch_manager_add(manager_, server.Url("/master.m3u8").c_str(), cache.path().c_str());
        ASSERT_GE(id, 0);
        catch_manager_start(manager_, id);
        ASSERT_EQ(WaitDone(id), CATCH_DONE);
        catch_manager_stop(manager_, id);

        // A second manager without network must build the catcher from the cached variant alone;
        // this works only if the variant and the desc or 0.mav file did not overwrite each other.
        catch_manager_t offline = catch_manager_new();
        offline->SetNoNetwork(true);
        const int again =
            catch_manager_add(offline, server.Url("/master.m3u8").c_str(), cache.path().c_str());
        ASSERT_GE(again, 0) << "the stored variant playlist must still read";
        EXPECT_EQ(offline->FindCatch(again)->GetParser()->GetSegmentCount(), 2);
        catch_manager_close(offline);
        // Removed so that the next name starts from an empty manager_.
        catch_manager_remove(manager_, id);
    }
}

// A download starting while a video opens: both fetch their playlists before either is
// listed, and each must get a number of its own, or the player takes the download's catcher.
TEST_F(CatchManager, TwoPlaylistsAcquiredAtOnceGetNumbersOfTheirOwn) {
    const std::string list = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\na.ts\n#EXT-X-ENDLIST\n";
    std::promise<void> second_listed;
    std::shared_future<void> listed = second_listed.get_future().share();
    vexa::test::ScriptedHttpServer server;
    server.SetHandler([&list, listed](const vexa::test::ReceivedRequest& request) {
        if (request.target == "/first.m3u8") {
            // Holds the first add inside its playlist fetch while the second add completes, so
            // both are in flight at once.
            listed.wait();  // answered only once the second is in the list
        }
        return vexa::test::ScriptedReply::Ok(list, "application/vnd.apple.mpegurl");
    });
    TempDir first_cache;
    TempDir second_cache;
    std::future<int> first = std::async(std::launch::async, [&] {
        return catch_manager_add(manager_, server.Url("/first.m3u8").c_str(),
                                 first_cache.path().c_str());
    });
    // Waits until the first fetch has reached the server before the second add begins.
    ASSERT_TRUE(server.WaitForRequests(1));
    const int second = catch_manager_add(manager_, server.Url("/second.m3u8").c_str(),
                                         second_cache.path().c_str());
    second_listed.set_value();
    const int first_id = first.get();
    ASSERT_GE(second, 0);
    ASSERT_GE(first_id, 0);
    EXPECT_NE(first_id, second);
    // Each id must lead to the catcher of its own address.
    EXPECT_TRUE(manager_->FindCatch(second)->MatchesUrl(server.Url("/second.m3u8").c_str()));
    EXPECT_TRUE(manager_->FindCatch(first_id)->MatchesUrl(server.Url("/first.m3u8").c_str()));
}

TEST_F(CatchManager, WhatCannotBeHadGivesMinusOne) {
    WebServerFixture server;
    TempDir cache;
    const std::string not_a_playlist = cache.WriteFile("notes.txt", "just some text\n");
    // A local file that is not a playlist, a 404, an empty address, a null manager and a cache
    // folder that cannot be made each give -1.
    EXPECT_EQ(catch_manager_add(manager_, not_a_playlist.c_str(), cache.path().c_str()), -1);
    EXPECT_EQ(
        catch_manager_add(manager_, server.Url("/missing.m3u8").c_str(), cache.path().c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(cache.path() + "/1.m3u8")) << "nothing half-written stays";
    EXPECT_EQ(catch_manager_add(manager_, "", cache.path().c_str()), -1);
    EXPECT_EQ(catch_manager_add(nullptr, not_a_playlist.c_str(), cache.path().c_str()), -1);
    EXPECT_EQ(catch_manager_add(manager_, "http://127.0.0.1:1/x.m3u8", "/proc/no-such/dir"), -1);
    // -7 is a sentinel that any write to status would change.
    int status = -7;
    catch_manager_status(manager_, 42, &status, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, -7) << "an unknown id writes nothing";
}

// An https playlist is remote like an http one: its cache folder holds it as 1.m3u8, where a
// run without network finds it, and the catcher reports its address as the one to fetch.
TEST_F(CatchManager, AnHttpsPlaylistIsRemote) {
    TempDir cache;
    cache.WriteFile("1.m3u8",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg0.ts\n#EXT-X-ENDLIST\n");
    // The upper-case scheme has to be recognised as remote just like a lower-case one.
    const std::string url = "HTTPS://127.0.0.1:1/show/index.m3u8";
    // With no network, the id can only come from the cached 1.m3u8.
    manager_->SetNoNetwork(true);
    const int id = manager_->AcquirePlaylist(url.c_str(), cache.path().c_str(), nullptr);
    ASSERT_GE(id, 0) << "taken for a local path";
    RefPtr<CPlaylistCatch> catcher = manager_->FindCatch(id);
    ASSERT_TRUE(catcher);
    EXPECT_EQ(catcher->GetHttpUrl(), url);
}

TEST_F(CatchManager, RemoveLeavesADownloadingCatcher) {
    // Adding the file probes its first MiB; the rest takes seconds more, so the download
    // still runs when it is removed.
    WebServerOptions options;
    // At 512 KB a second, the 8 MiB body takes about 16 s, well past the calls below.
    options.kbytes_per_second = 512;
    WebServerFixture server(options);
    server.WriteFile("clip.mp4", cache_test::MakeBody(8 * 1024 * 1024));
    TempDir cache;
    const int id =
        catch_manager_add(manager_, server.Url("/clip.mp4").c_str(), cache.path().c_str());
    ASSERT_GE(id, 0);
    catch_manager_start(manager_, id);
    catch_manager_remove(manager_, id);
    int status = 0;
    catch_manager_status(manager_, id, &status, nullptr, nullptr, nullptr, nullptr);
    // Remove leaves a downloading catcher in place; after stop it reports CATCH_DONE, and only the
    // second remove forgets the id.
    EXPECT_EQ(status, CATCH_DOWNLOADING);
    catch_manager_stop(manager_, id);
    catch_manager_status(manager_, id, &status, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, CATCH_DONE);
    catch_manager_remove(manager_, id);
    status = -7;
    catch_manager_status(manager_, id, &status, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, -7);
}

}  // namespace
