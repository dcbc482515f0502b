// The detail screen's model against the fake portal: which calls a video makes, and what each
// answer (or failure, in whichever order they come) leads the view to show.
#include "app/video_detail_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/channel_filter.h"
#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using test::FakePortalClient;
using Strings = std::vector<std::string>;
using Step = VideoDetailModel::Step;
using BarMode = VideoDetailModel::BarMode;

// A news clip with an id and a detail address. Showing it asks for videoDetail and, once that is
// answered, for its comment thread.
Video Clip() {
    Video video;
    video.videoId = 7;
    video.title = "clip";
    video.channelType = channel_type::kNews;
    video.videoInfoUrl = "http://portal.test/clip";
    return video;
}

// A teleplay with no id. Its thumbnail is the one the episodes played from it carry.
Video Series() {
    Video video;
    video.title = "series";
    video.channelType = channel_type::kTeleplay;
    video.videoInfoUrl = "http://portal.test/series";
    video.thumbnailUrl = "http://portal.test/series.jpg";
    return video;
}

// channel and newsid become the keys of the clip's comment calls, as in "commentCount news n7".
VideoDetail ClipDetail() {
    VideoDetail detail;
    detail.videoId = 7;
    detail.channel = "news";
    detail.newsid = "n7";
    return detail;
}

// Comments are numbered from first, so Page(1, 4) gives mid m4 and user user4.
std::vector<Comment> Page(int count, int first) {
    std::vector<Comment> page;
    for (int i = 0; i < count; ++i) {
        Comment comment;
        comment.commentMid = "m" + std::to_string(first + i);
        comment.commentUsername = "user" + std::to_string(first + i);
        page.push_back(comment);
    }
    return page;
}

// What the view was told, one word each, in order.
class DetailModel : public ::testing::Test {
protected:
    void SetUp() { Watch(*model_); }
    // Every callback appends one word to told_, so a test compares the whole sequence of what the
    // view was told.
    void Watch(VideoDetailModel& model) {
        model.loadStarted = [this] { told_.push_back("started"); };
        model.detailShown = [this](const VideoDetail&) { told_.push_back("detail"); };
        model.detailFailed = [this](const std::string& why) { told_.push_back("failed " + why); };
        model.relatedListed = [this](const std::vector<Video>& related) {
            told_.push_back("related " + std::to_string(related.size()));
        };
        model.relatedReady = [this](size_t index, const Video& video) {
            told_.push_back("ready " + std::to_string(index) + " " + video.thumbnailUrl);
        };
        model.commentCountShown = [this](int count) {
            told_.push_back("count " + std::to_string(count));
        };
        model.commentsCleared = [this] { told_.push_back("cleared"); };
        model.commentsAdded = [this](const std::vector<Comment>& page, bool newest) {
            told_.push_back("comments " + std::to_string(page.size()) + (newest ? " newest" : ""));
        };
        model.commentPageEnded = [this] { told_.push_back("page ended"); };
        model.commentsEnded = [this] { told_.push_back("no more"); };
        model.postEnded = [this](BarMode mode, bool sent) {
            told_.push_back(std::string(mode == BarMode::kReply ? "reply " : "comment ") +
                            (sent ? "sent" : "refused"));
        };
        model.requestFailed = [this](const std::string& why) { told_.push_back("error " + why); };
    }
    // Returns what was told so far and empties the list.
    Strings Told() { return std::exchange(told_, {}); }

    // A clip whose detail is in, its thread asked for.
    void OpenClip() {
        // After this the comment count and the first page are waiting, and told_ is empty.
        model_->show(Clip());
        portal_.answer(portal_.last("videoDetail"), ClipDetail());
        Told();
    }

    FakePortalClient portal_;
    // portal_ is declared first, so it is built before the model and destroyed after it. The
    // unique_ptr lets a test destroy the model while calls still wait.
    std::unique_ptr<VideoDetailModel> model_ = std::make_unique<VideoDetailModel>(portal_);
    Strings told_;
};

TEST_F(DetailModel, AClipReadsItsThreadAndAProgrammeItsRelatedOnes) {
    model_->show(Clip());
    EXPECT_EQ(portal_.asked(), Strings{"videoDetail http://portal.test/clip"});
    EXPECT_EQ(model_->state(), VideoDetailModel::State::kLoading);
    portal_.answer(portal_.last("videoDetail"), ClipDetail());
    EXPECT_EQ(model_->state(), VideoDetailModel::State::kDone);
    // Only after the clip's detail arrives does the model ask for the comment count and page 1,
    // keyed by the detail's channel and newsid.
    EXPECT_EQ(portal_.asked(true), (Strings{"commentCount news n7", "comments news n7 page=1"}));

    const PortalCall clipsPage = portal_.last("comments");
    // Showing another video gives up the clip's waiting calls.
    model_->show(Series());
    EXPECT_FALSE(portal_.waiting(clipsPage)) << "the clip's calls are given up";
    // Forgetting the made calls also drops the first series request, so the series is shown again
    // for its request to appear.
    portal_.forgetMade();
    EXPECT_EQ(portal_.asked(true), Strings{});
    model_->show(Series());
    EXPECT_EQ(portal_.asked(true), Strings{"programmeDetail http://portal.test/series"});
    VideoDetail detail;
    detail.relativeVideoUrl = "http://portal.test/related";
    portal_.answer(portal_.last("programmeDetail"), detail);
    // A programme's detail leads to its related videos, four asked for, and never to a comment
    // thread, so paging comments is refused.
    EXPECT_EQ(portal_.asked(true), Strings{"relatedVideos http://portal.test/related 4"})
        << "a programme has no thread of its own";
    EXPECT_FALSE(model_->showMoreComments());

    // Four related, three shown; each shows once its own detail names its picture, and one
    // without a detail address or whose detail fails stays hidden.
    std::vector<Video> related(4, Series());
    related[1].videoInfoUrl.clear();
    related[2].videoInfoUrl = "http://portal.test/third";
    // Of the four related videos only the first three are listed. The second has no detail address
    // and asks nothing. The third's detail fails, so it stays hidden. Only the first becomes
    // ready, once its own detail names a picture.
    portal_.answer(portal_.last("relatedVideos"), related);
    EXPECT_EQ(portal_.asked(true), (Strings{"programmeDetail http://portal.test/series",
                                            "programmeDetail http://portal.test/third"}));
    portal_.fail<VideoDetail>(portal_.last("programmeDetail http://portal.test/third"), "gone");
    VideoDetail pictured;
    pictured.thumbnailUrl = "http://portal.test/pic.jpg";
    portal_.answer(portal_.last("programmeDetail http://portal.test/series"), pictured);
    // Each show reports started, three in all. The first series load was replaced, so it never
    // reports a detail.
    EXPECT_EQ(Told(), (Strings{"started", "detail", "started", "started", "detail", "related 3",
                               "ready 0 http://portal.test/pic.jpg"}));
}

TEST_F(DetailModel, DetailFailuresAndAnswersAfterTheScreenWent) {
    // The detail fails: the screen is told, and asks nothing more.
    model_->show(Clip());
    portal_.fail<VideoDetail>(portal_.last("videoDetail"), "refused");
    // A failed detail leaves the model in kFailed and asks for nothing further.
    EXPECT_EQ(model_->state(), VideoDetailModel::State::kFailed);
    EXPECT_EQ(Told(), (Strings{"started", "failed refused"}));
    EXPECT_EQ(portal_.asked(true), Strings{});

    // No detail address: nothing is asked, and the screen waits.
    Video bare = Clip();
    bare.videoInfoUrl.clear();
    model_->show(bare);
    // Without a detail address nothing is asked and the model stays kIdle.
    EXPECT_EQ(model_->state(), VideoDetailModel::State::kIdle);
    EXPECT_EQ(portal_.asked(true), Strings{});

    // The screen goes with its calls waiting: their answers reach no one.
    OpenClip();
    const PortalCall page = portal_.last("comments");
    // Destroying the model marks its last call stopped, so the page's answer is refused and
    // nothing reaches the view.
    model_.reset();
    EXPECT_TRUE(portal_.made().back().stopped);
    EXPECT_FALSE(portal_.answer(page, Page(3, 1)));
    EXPECT_EQ(Told(), Strings{});
}

// The count and the pages come in either order; a count of nought shows no comments whichever
// came first; an empty page ends the paging; a failed page is asked for again.
TEST_F(DetailModel, CommentsPageUntilAnEmptyPageInEitherOrder) {
    // With the count first, a count of 0 means the page is never shown, only ended. With the page
    // first, its 20 rows are shown and then cleared when the count of 0 arrives.
    struct Case {
        const char* name;
        int count;
        bool countFirst;
        Strings told;
        size_t shown;
    } cases[] = {
        {"count first", 25, true, {"count 25", "comments 20", "page ended"}, 20},
        {"page first", 25, false, {"comments 20", "page ended", "count 25"}, 20},
        {"none, count first", 0, true, {"count 0", "page ended"}, 0},
        {"none, page first", 0, false, {"comments 20", "page ended", "cleared", "count 0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening the clip starts a fresh thread for each case.
        OpenClip();
        const PortalCall count = portal_.last("commentCount");
        const PortalCall page = portal_.last("comments");
        if (c.countFirst) {
            portal_.answer(count, c.count);
            portal_.answer(page, Page(20, 1));
        } else {
            portal_.answer(page, Page(20, 1));
            portal_.answer(count, c.count);
        }
        EXPECT_EQ(Told(), c.told);
        EXPECT_EQ(model_->comments().size(), c.shown);
        // Paging on is allowed only when the count is not zero.
        EXPECT_EQ(model_->showMoreComments(), c.count != 0) << "no paging without comments";
    }

    OpenClip();
    portal_.answer(portal_.last("comments"), Page(20, 1));
    ASSERT_TRUE(model_->showMoreComments());
    // A second page request is refused while one waits.
    EXPECT_FALSE(model_->showMoreComments()) << "one page at a time";
    portal_.fail<std::vector<Comment>>(portal_.last("comments"), "timed out");
    ASSERT_TRUE(model_->showMoreComments());
    // After the failure, page 2 is asked for again rather than page 3.
    EXPECT_EQ(portal_.asked(true).back(), "comments news n7 page=2") << "the failed page again";
    portal_.answer(portal_.last("comments"), Page(5, 21));
    ASSERT_TRUE(model_->showMoreComments());
    portal_.answer(portal_.last("comments"), std::vector<Comment>{});
    // Every answer ends with page ended, the failure and the empty page included. The empty third
    // page reports no more first.
    EXPECT_EQ(Told(), (Strings{"comments 20", "page ended", "error timed out", "page ended",
                               "comments 5", "page ended", "no more", "page ended"}));
    EXPECT_EQ(model_->comments().size(), 25u);
    EXPECT_FALSE(model_->showMoreComments()) << "an empty page ends the paging";
    // The page counter stays at the empty page, 3, and paging is over.
    EXPECT_EQ(model_->commentPage(), 3);
}

TEST_F(DetailModel, PostsNeedTheLogInAndASentOneReadsTheThreadAgain) {
    OpenClip();
    portal_.answer(portal_.last("comments"), Page(20, 1));
    ASSERT_TRUE(model_->showMoreComments());
    // Page 2 is left waiting; a sent comment gives it up when it rereads the thread.
    const PortalCall secondPage = portal_.last("comments");

    // Logged out, a reply starts the log-in, and after it the bar is that reply.
    const Comment replied = Page(1, 4).front();
    // Logged out, choosing a reply asks for the log-in. The pending choice is taken up by the
    // first logInDone only.
    EXPECT_EQ(model_->replyChosen(replied, false), Step::kLogIn);
    EXPECT_EQ(model_->logInDone(), Step::kOpenBar);
    // The bar opens in reply mode, prefilled with the replied user's name.
    EXPECT_EQ(model_->barMode(), BarMode::kReply);
    EXPECT_EQ(model_->barText(), "@user4:");
    EXPECT_EQ(model_->logInDone(), Step::kNothing) << "taken up once";
    // An empty post returns kEmpty.
    EXPECT_EQ(model_->post("", "token"), Step::kEmpty);

    // A comment begun logged out stays a comment of one's own.
    EXPECT_EQ(model_->commentChosen(false), Step::kLogIn);
    EXPECT_EQ(model_->logInDone(), Step::kOpenBar);
    EXPECT_EQ(model_->barMode(), BarMode::kComment);
    EXPECT_EQ(model_->barText(), "");

    // A reply of the name alone is not sent; one with more goes to the comment replied to.
    EXPECT_EQ(model_->replyChosen(replied, true), Step::kOpenBar);
    EXPECT_EQ(model_->barText(), "@user4:");
    // A reply that is only the name prefix counts as empty.
    EXPECT_EQ(model_->post("@user4:", "token"), Step::kEmpty);
    EXPECT_EQ(model_->post("@user4:同意", "token"), Step::kSent);
    // The reply goes to the replied comment's mid, m4, with the prefix kept in its text.
    EXPECT_EQ(portal_.asked(true).back(), "replyComment news n7 to=m4 @user4:同意");
    // An answer of 1 is a refusal here, while 0 counts as sent further on. The refusal leaves the
    // page counter at 2.
    portal_.answer(portal_.last("replyComment"), 1);
    EXPECT_EQ(model_->commentPage(), 2) << "a refused post reads nothing again";

    // A sent comment: the thread from its first page, its first row the post.
    EXPECT_EQ(model_->commentChosen(true), Step::kOpenBar);
    // The text reaches sendComment as written, symbols and all.
    EXPECT_EQ(model_->post("好看！100% & a+b=c", "token"), Step::kSent);
    EXPECT_EQ(portal_.asked(true).back(), "sendComment news n7 好看！100% & a+b=c");
    Told();
    portal_.answer(portal_.last("sendComment"), 0);
    // A sent comment stops the page 2 call and resets the page counter to 1. The next page answer
    // then clears the old rows and is shown as newest.
    EXPECT_FALSE(portal_.waiting(secondPage)) << "the page under way is for the old thread";
    EXPECT_EQ(model_->commentPage(), 1);
    portal_.answer(portal_.last("comments"), Page(20, 100));
    EXPECT_EQ(Told(), (Strings{"comment sent", "cleared", "comments 20 newest", "page ended"}));

    // Sharing with credentials that ran out logs in first, then composes.
    EXPECT_EQ(model_->shareChosen(false), Step::kLogIn);
    EXPECT_EQ(model_->logInDone(), Step::kCompose);
    EXPECT_EQ(model_->shareChosen(true), Step::kCompose);
    EXPECT_EQ(model_->logInDone(), Step::kNothing) << "a log-in nothing waited for opens nothing";
}

TEST_F(DetailModel, PlayWalksTheEpisodesOfAProgramme) {
    model_->show(Series());
    VideoDetail detail;
    // Twenty-five episodes with ids 100 to 124.
    for (int i = 0; i < 25; ++i) {
        Video episode;
        episode.videoId = 100 + i;
        detail.childVideos.push_back(episode);
    }
    portal_.answer(portal_.last("programmeDetail"), detail);

    // play(2) gives the third episode, carrying the programme's thumbnail, the whole list and its
    // index.
    const VideoDetailModel::Play third = model_->play(2);
    EXPECT_EQ(third.video.videoId, 102);
    EXPECT_EQ(third.video.thumbnailUrl, "http://portal.test/series.jpg") << "the programme's";
    ASSERT_TRUE(third.playList);
    EXPECT_EQ(third.playList->size(), 25u);
    EXPECT_EQ(third.at, 2);
    // Playing with no index plays the first episode. An index past the end, 25, plays the
    // programme itself with no position.
    EXPECT_EQ(model_->play(std::nullopt).video.videoId, 100) << "the picture plays the first";
    EXPECT_EQ(model_->play(25).video.title, "series") << "no such episode: the programme";
    EXPECT_EQ(model_->play(25).at, std::nullopt);

    // Tab 2 covers episodes 20 to 24: tabs of ten, with the last holding the five left over.
    const EpisodeRange range = model_->chooseRangeTab(2);
    EXPECT_EQ(range.first, 20);
    EXPECT_EQ(range.count, 5);
    EXPECT_EQ(model_->rangeTab(), 2);

    model_->show(Clip());
    portal_.answer(portal_.last("videoDetail"), ClipDetail());
    // A clip has no episode list.
    EXPECT_EQ(model_->play(std::nullopt).playList, std::nullopt) << "a clip plays alone";
}

}  // namespace
}  // namespace vexa
