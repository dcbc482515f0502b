/*
 * Drives one video's detail screen through the portal. show resets every field and asks for the
 * detail. detailArrived then either asks for related programmes (programmes) or reads the comment
 * thread (other videos). The comment count and the comment pages are asked side by side and may
 * answer in either order. wanted_ keeps what the user began before logging in, for logInDone to
 * resume. post sends the bar's text, and a success rereads the thread from page one.
 */
#include "app/video_detail_model.h"

#include <algorithm>
#include <utility>

#include "app/model_hooks.h"
#include "data/channel_filter.h"

namespace vexa {

VideoDetailModel::VideoDetailModel(PortalClient& portal) : calls_(portal) {}

bool VideoDetailModel::commentsAllowed() const {
    return !video_.isProgram() || video_.isManualProgram();
}

template <typename T>
void VideoDetailModel::noteKept(const PortalAnswer<T>& answer) {
    if (answer.keptFrom && keptFrom) {
        keptFrom(*answer.keptFrom);
    }
}

void VideoDetailModel::show(const Video& video) {
    // The old video's calls are given up before its fields are reset for the new one.
    calls_.cancelAll();
    video_ = video;
    detail_.reset();
    rangeTab_ = 0;
    related_.clear();
    channel_.clear();
    newsId_.clear();
    commentPage_ = 1;
    pageLoading_ = false;
    commentsOver_ = false;
    newestFirst_ = false;
    commentCount_.reset();
    comments_.clear();
    wanted_ = Wanted::kNothing;
    wantedReplyTo_.reset();
    barMode_ = BarMode::kComment;
    repliedTo_.reset();
    state_ = State::kIdle;
    tell(loadStarted);
    // Without a detail address there is nothing to ask; the screen waits until it is left.
    if (video_.videoInfoUrl.empty()) {
        return;
    }
    state_ = State::kLoading;
    calls_.portal().videoDetail(
        calls_, video_.isProgram() ? DetailKind::kProgramme : DetailKind::kSimple,
        video_.videoInfoUrl, [this](auto answer) { detailArrived(std::move(answer)); });
}

void VideoDetailModel::detailArrived(PortalAnswer<VideoDetail> answer) {
    noteKept(answer);
    // A failed detail ends here: no related programmes and no thread are asked for.
    if (!answer.value) {
        state_ = State::kFailed;
        if (detailFailed) {
            detailFailed(answer.failure);
        }
        return;
    }
    detail_ = std::move(*answer.value);
    state_ = State::kDone;
    if (detailShown) {
        detailShown(*detail_);
    }
    // Related programmes are asked only for a programme whose detail names their address.
    if (!detail_->relativeVideoUrl.empty() && video_.isProgram()) {
        calls_.portal().relatedVideos(calls_, detail_->relativeVideoUrl, video_.channelType,
                                      [this](auto related) { relatedArrived(std::move(related)); });
    }
    // Only non-programmes read a thread. For programmes channel_ and newsId_ stay empty, so
    // showMoreComments returns false and postArrived stops early.
    if (!video_.isProgram()) {
        channel_ = detail_->getChannel();
        newsId_ = detail_->getNewsid();
        readThread();
    }
}

void VideoDetailModel::relatedArrived(PortalAnswer<std::vector<Video>> answer) {
    noteKept(answer);
    related_ = std::move(answer.value).value_or(std::vector<Video>{});
    // Caps the list at kMaxRelated: 5 answered keeps the first 3.
    related_.resize(std::min<size_t>(related_.size(), kMaxRelated));
    // Listed even after a failure, as an empty list, so the view hides the section before it hears
    // of the failure.
    if (relatedListed) {
        relatedListed(related_);
    }
    if (answer.failed() && requestFailed) {
        requestFailed(answer.failure);
    }
    // Each programme shows once its own detail has named its picture; one without a detail
    // address, or whose detail fails, stays hidden.
    for (size_t i = 0; i < related_.size(); ++i) {
        if (related_[i].videoInfoUrl.empty()) {
            continue;
        }
        // Each callback writes back by index i. relatedArrived runs once per detail, and show
        // cancels calls_ before it clears related_.
        calls_.portal().videoDetail(calls_, DetailKind::kProgramme, related_[i].videoInfoUrl,
                                    [this, i](PortalAnswer<VideoDetail> detail) {
                                        if (!detail.value) {
                                            return;
                                        }
                                        related_[i].thumbnailUrl = detail.value->thumbnailUrl;
                                        if (relatedReady) {
                                            relatedReady(i, related_[i]);
                                        }
                                    });
    }
}

void VideoDetailModel::readThread() {
    // The handles are kept so postArrived can cancel just the thread's two calls and leave the
    // related programmes' calls running.
    countCall_ = calls_.portal().commentCount(
        calls_, channel_, newsId_, [this](auto answer) { countArrived(std::move(answer)); });
    askCommentPage();
}

void VideoDetailModel::askCommentPage() {
    // Set before asking and cleared by any answer; showMoreComments refuses while it is set.
    pageLoading_ = true;
    pageCall_ =
        calls_.portal().comments(calls_, channel_, newsId_, commentPage_,
                                 [this](auto answer) { commentPageArrived(std::move(answer)); });
}

bool VideoDetailModel::showMoreComments() {
    if (channel_.empty() || newsId_.empty() || commentsOver_ || pageLoading_) {
        return false;
    }
    // The page number advances before the call; a failed answer steps it back.
    ++commentPage_;
    askCommentPage();
    return true;
}

void VideoDetailModel::commentPageArrived(PortalAnswer<std::vector<Comment>> answer) {
    noteKept(answer);
    pageLoading_ = false;
    if (!answer.value) {
        // The same page is asked for again at the next pull.
        commentPage_ = std::max(1, commentPage_ - 1);
        if (requestFailed) {
            requestFailed(answer.failure);
        }
        tell(commentPageEnded);
        return;
    }
    // A count of nought came first: the thread shows nothing, whatever a page says.
    if (commentCount_ == 0) {
        tell(commentPageEnded);
        return;
    }
    if (answer.value->empty()) {
        commentsOver_ = true;
        tell(commentsEnded);
        tell(commentPageEnded);
        return;
    }
    comments_.insert(comments_.end(), answer.value->begin(), answer.value->end());
    if (commentsAdded) {
        // std::exchange hands the flag over once and clears it, so only the first page after a
        // post is marked newest.
        commentsAdded(*answer.value, std::exchange(newestFirst_, false));
    }
    tell(commentPageEnded);
}

void VideoDetailModel::countArrived(PortalAnswer<int> answer) {
    noteKept(answer);
    if (!answer.value) {
        if (requestFailed) {
            requestFailed(answer.failure);
        }
        return;
    }
    commentCount_ = *answer.value;
    // A zero count closes the paging and removes any page that arrived before it.
    if (*answer.value == 0) {
        commentsOver_ = true;
        if (!comments_.empty()) {
            comments_.clear();
            tell(commentsCleared);
        }
    }
    if (commentCountShown) {
        commentCountShown(*answer.value);
    }
}

EpisodeRange VideoDetailModel::chooseRangeTab(int tab) {
    rangeTab_ = tab;
    const int count = detail_ ? static_cast<int>(detail_->childVideos.size()) : 0;
    return episodeRangeOfTab(tab, count);
}

VideoDetailModel::Play VideoDetailModel::play(std::optional<int> index) const {
    Play chosen{video_, {}, std::nullopt};
    // Only a programme whose detail is in plays from its episodes; a negative index plays the
    // shown video alone.
    if (detail_ && video_.isProgram() && (!index || *index >= 0)) {
        const std::vector<Video>& children = detail_->childVideos;
        // No index means the first episode: with five episodes, none gives at 0 and 2 gives
        // children[2] at 2. An index past the end still sets the play list, but plays video_ with
        // no place.
        const size_t at = static_cast<size_t>(index.value_or(0));
        // The episodes are the play list, so next and previous walk them.
        chosen.playList = children;
        if (at < children.size()) {
            chosen.video = children[at];
            chosen.at = static_cast<int>(at);
        }
    }
    if (chosen.video.thumbnailUrl.empty()) {
        chosen.video.thumbnailUrl = video_.thumbnailUrl;
    }
    return chosen;
}

VideoDetailModel::Step VideoDetailModel::commentChosen(bool loggedIn) {
    // Set before the log-in check so logInDone can take the comment up; cleared again when already
    // logged in.
    wanted_ = Wanted::kComment;
    if (!loggedIn) {
        return Step::kLogIn;
    }
    wanted_ = Wanted::kNothing;
    openBar(BarMode::kComment, std::nullopt);
    return Step::kOpenBar;
}

VideoDetailModel::Step VideoDetailModel::replyChosen(const Comment& comment, bool loggedIn) {
    if (!loggedIn) {
        wanted_ = Wanted::kReply;
        wantedReplyTo_ = comment;
        return Step::kLogIn;
    }
    wanted_ = Wanted::kNothing;
    openBar(BarMode::kReply, comment);
    return Step::kOpenBar;
}

VideoDetailModel::Step VideoDetailModel::shareChosen(bool authValid) {
    // A token that has run out would make the post fail without a word: log in again first,
    // and the share goes on once that is done.
    if (!authValid) {
        wanted_ = Wanted::kShare;
        return Step::kLogIn;
    }
    wanted_ = Wanted::kNothing;
    return Step::kCompose;
}

VideoDetailModel::Step VideoDetailModel::logInDone() {
    // std::exchange clears wanted_ first, so a second logInDone does nothing.
    switch (std::exchange(wanted_, Wanted::kNothing)) {
        case Wanted::kShare:
            return Step::kCompose;
        case Wanted::kComment:
            // A comment or reply resumes only where commentsAllowed holds; a share resumes
            // regardless.
            if (!commentsAllowed()) {
                return Step::kNothing;
            }
            openBar(BarMode::kComment, std::nullopt);
            return Step::kOpenBar;
        case Wanted::kReply:
            if (!commentsAllowed()) {
                return Step::kNothing;
            }
            // The kept comment is handed over and cleared in one step.
            openBar(BarMode::kReply, std::exchange(wantedReplyTo_, std::nullopt));
            return Step::kOpenBar;
        case Wanted::kNothing:
            break;
    }
    return Step::kNothing;
}

void VideoDetailModel::openBar(BarMode mode, const std::optional<Comment>& comment) {
    barMode_ = mode;
    // A comment bar drops any earlier reply target, so barText becomes empty.
    repliedTo_ = mode == BarMode::kReply ? comment : std::nullopt;
}

std::string VideoDetailModel::barText() const {
    // A reply to user x starts with "@x:".
    return repliedTo_ ? "@" + repliedTo_->commentUsername + ":" : std::string();
}

VideoDetailModel::Step VideoDetailModel::post(const std::string& typed,
                                              const std::string& accessToken) {
    const BarMode mode = barMode_;
    if (mode == BarMode::kReply && !repliedTo_) {
        return Step::kNothing;
    }
    // Text equal to the prefix alone, such as "@x:" left unchanged, counts as empty.
    if (typed.empty() || (mode == BarMode::kReply && typed == barText())) {
        return Step::kEmpty;
    }
    // The comment service's request encodes the text itself: it goes as the user typed it.
    const auto sent = [this, mode](const PortalAnswer<int>& answer) { postArrived(mode, answer); };
    if (mode == BarMode::kComment) {
        calls_.portal().sendComment(calls_, channel_, newsId_, typed, accessToken, sent);
    } else {
        calls_.portal().replyComment(calls_, channel_, newsId_, repliedTo_->commentMid, typed,
                                     accessToken, sent);
    }
    return Step::kSent;
}

void VideoDetailModel::postArrived(BarMode mode, const PortalAnswer<int>& answer) {
    // Only an answer that is present and equal to 0 counts as sent; a failure or any other number
    // does not.
    const bool sent = answer.value == 0;
    if (postEnded) {
        postEnded(mode, sent);
    }
    // Nothing is reread after a failure, before the detail is in, or for a video without a thread.
    if (!sent || !detail_ || channel_.empty()) {
        return;
    }
    // The new comment is the newest: the thread is read again from its first page, so it
    // shows on top above every page read before.
    calls_.cancel(pageCall_);
    calls_.cancel(countCall_);
    comments_.clear();
    tell(commentsCleared);
    commentPage_ = 1;
    commentsOver_ = false;
    commentCount_.reset();
    newestFirst_ = true;
    readThread();
}

}  // namespace vexa
