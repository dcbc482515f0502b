// The resolver's play list lookup, the download path's way from a record to its play list,
// against the fake portal: which detail it asks for each kind of record, and the outcome of
// each answer.
#include "resolve/play_list_lookup.h"

#include <gtest/gtest.h>

#include "data/channel_filter.h"
#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using test::FakePortalClient;
using Outcome = PlayListLookup::Outcome;

// A play list entry; its name only makes the list non-empty.
PlayItem Segment() {
    PlayItem item;
    item.videoName = "segment";
    return item;
}

TEST(PlayListLookup, AsksTheDetailThatNamesTheVideoThenItsPlayList) {
    // A hand-picked record is asked about by its play URL rather than its info URL. A teleplay is
    // asked about through the programme detail, and any other record through the video detail. A
    // record that already has a positive videoId skips the detail and goes straight to its play
    // list.
    Video hand;
    hand.channelType = channel_type::kManualItem;
    hand.videoInfoUrl = "http://portal.test/hand";
    hand.playUrl = "http://portal.test/hand-play";
    Video series;
    series.channelType = channel_type::kTeleplay;
    series.videoInfoUrl = "http://portal.test/series";
    Video clip;
    clip.videoInfoUrl = "http://portal.test/clip";
    Video known;
    known.videoId = 9;

    VideoDetail named;
    named.videoId = 42;
    named.title = "from the detail";
    VideoDetail nameless;

    const struct {
        const char* name;
        Video record;
        const char* detailAsked;  // none: the record names its video
        std::optional<VideoDetail> detail;
        std::optional<std::vector<PlayItem>> items;  // none: the play list call fails
        const char* playListAsked;                   // none: it is not asked for
        Outcome outcome;
    } cases[] = {
        {"hand-picked", hand, "videoDetail http://portal.test/hand-play", named,
         std::vector{Segment()}, "playList 42", Outcome::kFound},
        {"programme", series, "programmeDetail http://portal.test/series", named,
         std::vector{Segment()}, "playList 42", Outcome::kFound},
        {"clip", clip, "videoDetail http://portal.test/clip", named, std::vector{Segment()},
         "playList 42", Outcome::kFound},
        {"known id", known, nullptr, {}, std::vector{Segment()}, "playList 9", Outcome::kFound},
        {"no identifiers", Video{}, nullptr, {}, {}, nullptr, Outcome::kUnresolved},
        {"detail names no video",
         clip,
         "videoDetail http://portal.test/clip",
         nameless,
         {},
         nullptr,
         Outcome::kUnresolved},
        {"detail fails",
         clip,
         "videoDetail http://portal.test/clip",
         std::nullopt,
         {},
         nullptr,
         Outcome::kFailed},
        {"empty play list",
         known,
         nullptr,
         {},
         std::vector<PlayItem>{},
         "playList 9",
         Outcome::kNotPlayable},
        {"play list fails", known, nullptr, {}, std::nullopt, "playList 9", Outcome::kFailed},
    };
    // Each case gets its own fake portal and lookup, so calls and answers never carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePortalClient portal;
        PlayListLookup lookup(portal);
        std::optional<PlayListLookup::Result> result;
        lookup.start(c.record, [&](PlayListLookup::Result r) { result = std::move(r); });
        // The detail, when one is due, must be the only call asked for, and it is answered or
        // failed before the play list is looked at.
        if (c.detailAsked != nullptr) {
            ASSERT_EQ(portal.asked(true), std::vector<std::string>{c.detailAsked});
            if (c.detail) {
                // The call just made is the one answered.
                portal.answer(portal.made().back().call, *c.detail);
            } else {
                portal.fail<VideoDetail>(portal.made().back().call, "refused");
            }
        }
        if (c.playListAsked != nullptr) {
            ASSERT_EQ(portal.asked(true), std::vector<std::string>{c.playListAsked});
            if (c.items) {
                portal.answer(portal.made().back().call, *c.items);
            } else {
                portal.fail<std::vector<PlayItem>>(portal.made().back().call, "refused");
            }
        }
        // Once the last answer is given, nothing further is asked for.
        EXPECT_TRUE(portal.asked(true).empty());
        // Every case reports exactly one result, including "no identifiers", where no call is made
        // at all.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, c.outcome);
        if (c.outcome == Outcome::kFound) {
            EXPECT_EQ(result->items.size(), 1u);
            // A found video keeps the record's own id when it is positive; otherwise it takes 42
            // from the detail.
            EXPECT_EQ(result->video.videoId, c.record.videoId > 0 ? c.record.videoId : 42);
        }
    }
}

TEST(PlayListLookup, GoneBeforeTheAnswerGivesItUp) {
    FakePortalClient portal;
    bool told = false;
    auto lookup = std::make_unique<PlayListLookup>(portal);
    Video known;
    known.videoId = 9;
    lookup->start(known, [&](PlayListLookup::Result) { told = true; });
    const PortalCall call = portal.last("playList");
    // Destroying the lookup gives up its call, so the answer is refused and the callback never
    // runs.
    lookup.reset();
    EXPECT_FALSE(portal.answer(call, std::vector{Segment()}));
    EXPECT_FALSE(told);
}

}  // namespace
}  // namespace vexa
