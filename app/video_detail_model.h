// The detail screen without its widgets: the detail of one video, its range tabs, up to three
// related programmes (each shown once its own detail names its picture), the comment thread
// read page by page with its count, and what the user posts to it. Commenting and sharing need
// the microblog log-in: what the user started before logging in is kept here and taken up
// once the log-in is done. A new video (a related programme chosen) gives up everything asked
// for the old one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/episode_grid.h"
#include "data/portal_client.h"

namespace vexa {

class VideoDetailModel {
public:
    static constexpr int kMaxRelated = 3;

    enum class State {
        kIdle,     // no video, or one without a detail address: nothing is asked
        kLoading,  // the detail is asked for
        kDone,     // the detail is in
        kFailed,   // the detail could not be had: the screen goes
    };
    // What the input bar sends.
    enum class BarMode { kComment, kReply };
    // What a user's action leads to.
    enum class Step {
        kNothing,
        kLogIn,    // the log-in starts; the action is taken up once it is done
        kOpenBar,  // the input bar opens, in barMode(), with barText()
        kCompose,  // the share composer opens
        kEmpty,    // nothing but the prefix was typed: nothing is sent
        kSent,     // the post is on its way
    };
    // A play button: the record to play, and the episodes it walks when it is one of them.
    struct Play {
        Video video;
        std::optional<std::vector<Video>> playList;  // none when the video plays alone
        std::optional<int> at;                       // its place in playList
    };

    explicit VideoDetailModel(PortalClient& portal);

    // What the view is told, on the main thread. Any may be unset.
    // A video's detail is asked for: what was shown of the previous one goes.
    std::function<void()> loadStarted;
    std::function<void(const VideoDetail&)> detailShown;
    // The detail could not be had.
    std::function<void(const std::string& failure)> detailFailed;
    // The related programmes to show (none hides them); each stays hidden until relatedReady.
    std::function<void(const std::vector<Video>& related)> relatedListed;
    // The related programme at `index` has its picture named.
    std::function<void(size_t index, const Video& related)> relatedReady;
    // The thread's count; 0 says there are no comments, and no page is shown any more.
    std::function<void(int count)> commentCountShown;
    // The shown comments go (the thread is read again from its start).
    std::function<void()> commentsCleared;
    // A page of comments, below those shown. `newest` says a post of the user's own made it
    // be read again: its first row is that post.
    std::function<void(const std::vector<Comment>& page, bool newest)> commentsAdded;
    // A page ended, with rows or without; the list can be pulled again.
    std::function<void()> commentPageEnded;
    // An empty page: the thread has no more, and the list stops asking.
    std::function<void()> commentsEnded;
    std::function<void(BarMode mode, bool sent)> postEnded;
    // A call other than the detail or a post failed.
    std::function<void(const std::string& failure)> requestFailed;
    // The portal was not reached: what is shown is what it answered then.
    std::function<void(std::chrono::system_clock::time_point)> keptFrom;

    // Shows this video from the top, giving up all that was asked for the one before.
    void show(const Video& video);
    // The next page of comments; false when the video has no thread, the paging has ended or
    // a page is under way.
    bool showMoreComments();

    // The range tab `tab` is chosen: the episodes it shows.
    EpisodeRange chooseRangeTab(int tab);
    // A play button: the episode or segment at `index`, or (none) the picture's.
    Play play(std::optional<int> index) const;

    // The user's actions that need the log-in; `loggedIn` is the account's state now.
    Step commentChosen(bool loggedIn);
    Step replyChosen(const Comment& comment, bool loggedIn);
    // Sharing needs credentials that have not run out.
    Step shareChosen(bool authValid);
    // The log-in is done: what the user started before it, a reply still to the comment
    // chosen.
    Step logInDone();
    // Opens the bar directly, as a comment or as a reply to `comment`.
    void openBar(BarMode mode, const std::optional<Comment>& comment);
    // Sends what was typed in the bar: a comment, or a reply to the comment chosen.
    Step post(const std::string& typed, const std::string& accessToken);

    State state() const { return state_; }
    const Video& video() const { return video_; }
    const std::optional<VideoDetail>& detail() const { return detail_; }
    // Programmes have no thread of their own, unless they were picked by hand.
    bool commentsAllowed() const;
    int rangeTab() const { return rangeTab_; }
    int commentPage() const { return commentPage_; }
    bool commentsOver() const { return commentsOver_; }
    std::optional<int> commentCount() const { return commentCount_; }
    // Every comment shown, in order.
    const std::vector<Comment>& comments() const { return comments_; }
    BarMode barMode() const { return barMode_; }
    // What the bar starts with: "@name:" for a reply, else nothing.
    std::string barText() const;

private:
    enum class Wanted { kNothing, kComment, kReply, kShare };

    void detailArrived(PortalAnswer<VideoDetail> answer);
    void relatedArrived(PortalAnswer<std::vector<Video>> answer);
    void readThread();
    void askCommentPage();
    void commentPageArrived(PortalAnswer<std::vector<Comment>> answer);
    void countArrived(PortalAnswer<int> answer);
    void postArrived(BarMode mode, const PortalAnswer<int>& answer);
    template <typename T>
    void noteKept(const PortalAnswer<T>& answer);

    State state_ = State::kIdle;
    Video video_;
    std::optional<VideoDetail> detail_;
    int rangeTab_ = 0;
    std::vector<Video> related_;
    // The thread, known once the detail of a video with comments is in.
    std::string channel_, newsId_;
    int commentPage_ = 1;
    bool pageLoading_ = false;
    PortalCall pageCall_ = kNoCall, countCall_ = kNoCall;  // the latest of each
    bool commentsOver_ = false;
    bool newestFirst_ = false;  // a post succeeded: its thread is being read again
    std::optional<int> commentCount_;
    std::vector<Comment> comments_;
    Wanted wanted_ = Wanted::kNothing;
    std::optional<Comment> wantedReplyTo_;  // with Wanted::kReply
    BarMode barMode_ = BarMode::kComment;
    std::optional<Comment> repliedTo_;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa
