/*
 * Checks how CurrentPlayList picks the next or previous entry to open. It works from the list a
 * screen posted, the entry said to be started and the video the resolver reports as playing; it
 * also checks the toast shown when there is no neighbour. The entries are portal videos,
 * programmes that all carry id 0, live streams and downloads, and `resolved` imitates the
 * resolver's answer for each kind. Further tests check that the started entry survives a re-posted
 * or grown page, that subscribers hear each change with the list already updated, and that a list
 * replaced from another thread while neighbours are chosen holds up.
 */
#include "app/current_play_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "resolve/play_position.h"
#include "tests/app/test_records.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

using test::portal;

// Programme and hand-picked entries know only their detail address until resolved.
Video programme(const std::string& title) {
    // Id 0 means such entries cannot be told apart by id, so their place in the list must come
    // from the started index.
    return portal(0, title);
}

LiveVideo live(const std::string& title) {
    LiveVideo video;
    video.title = title;
    video.m3u8_url = "http://live.test/" + title + ".m3u8";
    return video;
}

// Row ids and portal ids differ on purpose: a download is not its portal video.
Downloading download(int rowId, int portalId, const std::string& title) {
    Downloading record;
    record.id = rowId;
    record.downloadVideoId = portalId;
    record.name = title;
    return record;
}

// What the resolver hands back for an entry: the entry with its real id and its stream.
Video resolved(const PlayListEntry& entry, int realId) {
    // A download resolves through videoFromDownload of its record. Any other entry is copied; a
    // LiveVideo is sliced to its Video base. The id is filled in only for a non-live entry that
    // has id 0, and m3u8File always becomes /cache/<realId>.m3u8. For example,
    // resolved(kProgrammes[1], 501) gives P1 with id 501 and /cache/501.m3u8.
    if (const auto* record = std::get_if<Downloading>(&entry)) {
        return videoFromDownload(*record);
    }
    Video video = std::holds_alternative<LiveVideo>(entry)
                      ? static_cast<const Video&>(std::get<LiveVideo>(entry))
                      : std::get<Video>(entry);
    if (video.videoId == 0 && !std::holds_alternative<LiveVideo>(entry)) {
        video.videoId = realId;
    }
    video.m3u8File = "/cache/" + std::to_string(realId) + ".m3u8";
    return video;
}

const std::vector<PlayListEntry> kTwo{portal(1, "A"), portal(2, "B")};
const std::vector<PlayListEntry> kThree{portal(1, "A"), portal(2, "B"), portal(3, "C")};
const std::vector<PlayListEntry> kProgrammes{programme("P0"), programme("P1"), programme("P2")};
const std::vector<PlayListEntry> kLive{live("L0"), live("L1"), live("L2")};
// D1 carries the larger portal id and D3 carries id 0, so neither sorting nor a match by portal id
// would place these rows.
const std::vector<PlayListEntry> kDownloads{download(1, 30, "D1"), download(2, 10, "D2"),
                                            download(3, 0, "D3")};

class CurrentPlayListTest : public ::testing::Test {
protected:
    test::StoreTestFolder folder_;  // downloads' playlist paths live in the app's data folder
};

TEST_F(CurrentPlayListTest, NeighbourTable) {
    struct Case {
        const char* name;
        std::vector<PlayListEntry> list;
        std::optional<int> started;    // the entry the screen says was started
        std::optional<Video> playing;  // as the resolver handed it back
        Neighbour which;
        std::string target;  // title of the entry opened, "" for none
        std::string toast;
    };
    const Neighbour next = Neighbour::kNext;
    const Neighbour previous = Neighbour::kPrevious;
    const Case cases[] = {
        {"empty list", {}, std::nullopt, portal(1, "A"), next, "", ""},
        {"one entry, next", {portal(1, "A")}, 0, portal(1, "A"), next, "", kNoNextVideoToast},
        {"one entry, previous",
         {portal(1, "A")},
         0,
         portal(1, "A"),
         previous,
         "",
         kNoPreviousVideoToast},
        {"two, last playing, next wraps", kTwo, std::nullopt, portal(2, "B"), next, "A", ""},
        {"two, last playing, previous", kTwo, std::nullopt, portal(2, "B"), previous, "A", ""},
        {"three, middle, next", kThree, std::nullopt, portal(2, "B"), next, "C", ""},
        {"three, middle, previous", kThree, std::nullopt, portal(2, "B"), previous, "A", ""},
        {"three, first, previous wraps", kThree, std::nullopt, portal(1, "A"), previous, "C", ""},
        {"three, none playing, next", kThree, std::nullopt, portal(9, "X"), next, "A", ""},
        {"three, none playing, previous", kThree, std::nullopt, portal(9, "X"), previous, "A", ""},
        {"three, nothing played yet", kThree, std::nullopt, std::nullopt, next, "A", ""},
        {"three, started index, next", kThree, 0, portal(1, "A"), next, "B", ""},
        // The rows are found by the download they play from, not by a portal id that is a
        // different number.
        {"downloads, middle by row, next", kDownloads, std::nullopt, resolved(kDownloads[1], 0),
         next, "D3", ""},
        {"downloads, last, next wraps", kDownloads, std::nullopt, resolved(kDownloads[2], 0), next,
         "D1", ""},
        {"downloads, first, previous wraps", kDownloads, std::nullopt, resolved(kDownloads[0], 0),
         previous, "D3", ""},
        {"programmes, started 1, next", kProgrammes, 1, resolved(kProgrammes[1], 501), next, "P2",
         ""},
        {"programmes, started 1, previous", kProgrammes, 1, resolved(kProgrammes[1], 501), previous,
         "P0", ""},
        {"programmes, started 2, next wraps", kProgrammes, 2, resolved(kProgrammes[2], 502), next,
         "P0", ""},
        {"live, started 1, next", kLive, 1, resolved(kLive[1], 0), next, "L2", ""},
        {"live, started 0, previous wraps", kLive, 0, resolved(kLive[0], 0), previous, "L2", ""},
    };
    // Each case uses a fresh list. It posts the entries with the optional started index, then
    // reports the playing video only when the case has one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentPlayList playList;
        playList.setVideoList(c.list, c.started);
        if (c.playing) {
            playList.setPlayVideo(*c.playing);
        }
        const NeighbourChoice choice = playList.neighbour(c.which);
        // A missing target compares as the empty title, so cases with no neighbour expect "".
        EXPECT_EQ(choice.target ? choice.target->title : "", c.target);
        EXPECT_EQ(choice.toast, c.toast);
    }
}

// With no list, there is neither a target nor a toast. A one-entry list, by contrast, gives a
// toast.
TEST_F(CurrentPlayListTest, NothingWithoutAList) {
    CurrentPlayList playList;
    playList.setPlayVideo(portal(1, "A"));
    const NeighbourChoice choice = playList.neighbour(Neighbour::kNext);
    EXPECT_FALSE(choice.target);
    EXPECT_EQ(choice.toast, "");
}

// From the last download, next wraps to D1. It must open with the m3u8 path of row 1 and
// downloadId 1, keep the portal id 30 as videoId, and carry no live target.
TEST_F(CurrentPlayListTest, DownloadOpensAsTheRecordOfItsLocalPlaylist) {
    CurrentPlayList playList;
    playList.setVideoList(kDownloads);
    playList.setPlayVideo(resolved(kDownloads[2], 0));
    const NeighbourChoice choice = playList.neighbour(Neighbour::kNext);
    ASSERT_TRUE(choice.target);
    EXPECT_EQ(choice.target->m3u8File, Downloading::getM3u8FilePath(1).string());
    EXPECT_EQ(choice.target->downloadId, 1);
    EXPECT_EQ(choice.target->videoId, 30);
    EXPECT_FALSE(choice.liveTarget);
}

// A live neighbour comes back twice: as liveTarget with its stream address, and as target with its
// title.
TEST_F(CurrentPlayListTest, LiveEntryOpensAsALiveProgramme) {
    CurrentPlayList playList;
    playList.setVideoList(kLive, 0);
    const NeighbourChoice choice = playList.neighbour(Neighbour::kNext);
    ASSERT_TRUE(choice.liveTarget);
    EXPECT_EQ(choice.liveTarget->m3u8_url, "http://live.test/L1.m3u8");
    ASSERT_TRUE(choice.target);
    EXPECT_EQ(choice.target->title, "L1");
}

// The follow-on at the end of each video, through a list whose entries all carry id 0: each
// step plays the entry after the one before, round to the first.
TEST_F(CurrentPlayListTest, FollowOnWalksAProgrammeListInOrder) {
    // Each step resolves the entry at startedIndex() with a new id (600 and up) that matches
    // nothing in the list. The walk therefore advances only if neighbour makes the chosen entry
    // the started one: P1, P2, then wrapping to P0, then P1.
    CurrentPlayList playList;
    playList.setVideoList(kProgrammes, 0);
    playList.setPlayVideo(resolved(kProgrammes[0], 500));
    std::vector<std::string> opened;
    for (int step = 0; step < 4; ++step) {
        const NeighbourChoice choice = playList.neighbour(Neighbour::kNext);
        ASSERT_TRUE(choice.target);
        opened.push_back(choice.target->title);
        playList.setPlayVideo(resolved(kProgrammes[*playList.startedIndex()], 600 + step));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"P1", "P2", "P0", "P1"}));
}

// Posting the same page again, or the page with P3 appended, must keep started index 1, so next
// still gives P2.
TEST_F(CurrentPlayListTest, StartedEntryOutlivesARepostedOrGrownPage) {
    CurrentPlayList playList;
    playList.setVideoList(kProgrammes, 1);
    playList.setPlayVideo(resolved(kProgrammes[1], 501));

    playList.setVideoList(kProgrammes);  // the same page again
    EXPECT_EQ(playList.startedIndex(), 1);
    std::vector<PlayListEntry> grown = kProgrammes;
    grown.push_back(programme("P3"));
    playList.setVideoList(grown);  // a further page arrived
    EXPECT_EQ(playList.startedIndex(), 1);
    EXPECT_EQ(playList.neighbour(Neighbour::kNext).target->title, "P2");
}

// A different list loses the started index, and next falls back to the first entry, A. Within
// kThree, playing B is placed at index 1 by its id. Playing Z, which is in no entry, clears the
// index, and previous again gives A.
TEST_F(CurrentPlayListTest, AnotherListOrAVideoFromElsewhereFallsBackToIds) {
    CurrentPlayList playList;
    playList.setVideoList(kProgrammes, 1);
    playList.setPlayVideo(resolved(kProgrammes[1], 501));
    playList.setVideoList(kThree);  // another screen's page
    EXPECT_EQ(playList.startedIndex(), std::nullopt);
    EXPECT_EQ(playList.neighbour(Neighbour::kNext).target->title, "A");

    playList.setVideoList(kThree, 0);
    playList.setPlayVideo(portal(2, "B"));  // started from elsewhere, but it is in the list
    EXPECT_EQ(playList.startedIndex(), 1);
    playList.setPlayVideo(portal(7, "Z"));  // in none of the entries
    EXPECT_EQ(playList.startedIndex(), std::nullopt);
    EXPECT_EQ(playList.neighbour(Neighbour::kPrevious).target->title, "A");
}

// Turns each event into a short phrase, writing "none" for an absent started index, so whole
// sequences compare as strings.
std::string described(const PlayListEvent& event) {
    const auto index = [](std::optional<int> at) {
        return at ? std::to_string(*at) : std::string("none");
    };
    if (const auto* replaced = std::get_if<PlayListReplaced>(&event)) {
        return "replaced " + std::to_string(replaced->size) + " at " +
               index(replaced->startedIndex);
    }
    if (const auto* playing = std::get_if<PlayingVideoChanged>(&event)) {
        return "playing " + playing->video.title + " at " + index(playing->startedIndex);
    }
    return std::get<NeighbourAsked>(event).which == Neighbour::kNext ? "asked next"
                                                                     : "asked previous";
}

// Each change tells what it came to; a listener reads the list as it is after the change.
TEST_F(CurrentPlayListTest, EventsTable) {
    struct Case {
        const char* name;
        std::function<void(CurrentPlayList&)> change;
        std::vector<std::string> heard;
    };
    // A started index of 2 on a two-entry list is dropped. A grown page repeats index 1.
    // askNeighbour only reports the request and changes neither index.
    const Case cases[] = {
        {"a list with its started entry",
         [](CurrentPlayList& list) { list.setVideoList(kThree, 2); },
         {"replaced 3 at 2"}},
        {"a started index past the end is not kept",
         [](CurrentPlayList& list) { list.setVideoList(kTwo, 2); },
         {"replaced 2 at none"}},
        {"a grown page keeps the entry started",
         [](CurrentPlayList& list) {
             list.setVideoList(kTwo, 1);
             list.setVideoList(kThree);
         },
         {"replaced 2 at 1", "replaced 3 at 1"}},
        {"a playing video is placed by its id",
         [](CurrentPlayList& list) {
             list.setVideoList(kThree);
             list.setPlayVideo(portal(2, "B"));
         },
         {"replaced 3 at none", "playing B at 1"}},
        {"a video from elsewhere has no place",
         [](CurrentPlayList& list) {
             list.setVideoList(kThree, 0);
             list.setPlayVideo(portal(9, "X"));
         },
         {"replaced 3 at 0", "playing X at none"}},
        {"a playing video without a list",
         [](CurrentPlayList& list) { list.setPlayVideo(portal(1, "A")); },
         {"playing A at none"}},
        {"neighbours asked for move nothing themselves",
         [](CurrentPlayList& list) {
             list.setVideoList(kThree, 0);
             list.askNeighbour(Neighbour::kNext);
             list.askNeighbour(Neighbour::kPrevious);
         },
         {"replaced 3 at 0", "asked next", "asked previous"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentPlayList playList;
        std::vector<std::string> heard;
        // The listener checks, inside its own call, that the list's size and started index already
        // match the event. This is the order the events promise.
        PlayListListeners::Subscription watch = playList.subscribe([&](const PlayListEvent& event) {
            heard.push_back(described(event));
            // Listeners run outside the lock: they may read the list, as the event says.
            if (const auto* replaced = std::get_if<PlayListReplaced>(&event)) {
                EXPECT_EQ(playList.videoList().size(), replaced->size);
                EXPECT_EQ(playList.startedIndex(), replaced->startedIndex);
            } else if (const auto* playing = std::get_if<PlayingVideoChanged>(&event)) {
                EXPECT_EQ(playList.startedIndex(), playing->startedIndex);
            }
        });
        c.change(playList);
        EXPECT_EQ(heard, c.heard);
        // After the subscription is reset, the further list change and neighbour request must add
        // nothing to heard.
        watch.reset();
        playList.setVideoList(kTwo, 0);
        playList.askNeighbour(Neighbour::kNext);
        EXPECT_EQ(heard, c.heard) << "nothing after the subscription has gone";
    }
}

// Screens post their pages from the request workers while the main thread opens neighbours.
// Run under AddressSanitizer, a list freed while in use shows up here.
TEST_F(CurrentPlayListTest, ListReplacedFromAnotherThreadWhileNeighboursOpen) {
    CurrentPlayList playList;
    playList.setVideoList(kThree, 0);
    std::atomic<bool> done{false};
    // The worker alternates three-entry lists, whose started index cycles through 0, 1 and 2, with
    // lists of zero or one A. The main thread therefore keeps meeting empty, short and replaced
    // lists.
    std::thread worker([&] {
        for (int round = 0; round < 2000; ++round) {
            playList.setVideoList(round % 2 == 0 ? kProgrammes : kThree, round % 3);
            playList.setVideoList(std::vector<PlayListEntry>(round % 2, portal(1, "A")));
        }
        done = true;
    });
    const std::set<std::string> known{"A", "B", "C", "P0", "P1", "P2"};
    int opened = 0;
    // A do-while makes at least one neighbour call even if the worker finishes first, which the
    // EXPECT_GT below depends on. Each target must be a title from one of the posted lists.
    do {
        const NeighbourChoice choice =
            playList.neighbour(opened % 2 ? Neighbour::kNext : Neighbour::kPrevious);
        if (choice.target) {
            EXPECT_TRUE(known.count(choice.target->title)) << choice.target->title;
            playList.setPlayVideo(*choice.target);
        }
        ++opened;
    } while (!done);
    worker.join();
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace vexa
