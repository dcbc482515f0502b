/*
 * Records each portal request as a line of text plus its call handle, so a test can find calls
 * later and answer, fail or cancel them. Each endpoint override builds its text and passes the
 * reply to record(), which opens the call and appends a Made entry to made_. stop() sets `stopped`
 * when the call is cancelled or its caller goes; markAnswered() sets `answered` before an answer
 * or failure is delivered. asked(), last() and waiting() read made_ in the order the calls were
 * recorded, and forgetMade() clears it.
 */
#include "tests/support/fake_portal_client.h"

#include <gtest/gtest.h>

namespace vexa::test {

namespace {

// "-" stands for no filter, so "filter=-" in a call's text means none was given; musicPage adds
// one such token for each entry of its filters.
std::string filterText(const std::optional<ChannelFilter>& filter) {
    return filter ? filter->filterName : "-";
}

}  // namespace

// Walks made_ in recording order. With waitingOnly, a call is listed only while it is neither
// stopped nor answered: of three calls where the second was answered, only the first and third are
// returned.
std::vector<std::string> FakePortalClient::asked(bool waitingOnly) const {
    std::vector<std::string> texts;
    for (const Made& made : made_) {
        if (!waitingOnly || (!made.stopped && !made.answered)) {
            texts.push_back(made.what);
        }
    }
    return texts;
}

// Searches from the newest entry backwards, so after two "comments" calls the handle of the second
// comes back. A miss adds a non-fatal gtest failure and returns kNoCall, so the test goes on.
PortalCall FakePortalClient::last(const std::string& prefix) const {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        if (it->what.starts_with(prefix)) {
            return it->call;
        }
    }
    ADD_FAILURE() << "no call " << prefix;
    return kNoCall;
}

// Only the first entry with this handle is looked at. A handle that was never recorded counts as
// not waiting.
bool FakePortalClient::waiting(PortalCall call) const {
    for (const Made& made : made_) {
        if (made.call == call) {
            return !made.stopped && !made.answered;
        }
    }
    return false;
}

// Marks every entry that has this handle. It is the private override through which cancellation
// reaches the fake.
void FakePortalClient::stop(PortalCall call) {
    for (Made& made : made_) {
        if (made.call == call) {
            made.stopped = true;
        }
    }
}

// A call that is already stopped is not marked answered, so waiting() and asked(true) still treat
// it as cancelled. answer() and fail() call this before they deliver.
void FakePortalClient::markAnswered(PortalCall call) {
    for (Made& made : made_) {
        if (made.call == call && !made.stopped) {
            made.answered = true;
        }
    }
}

// channelType 5, sort 1, no filter and page 2 give "channelPage 5 sort=1 filter=- page=2", which a
// test can match with last("channelPage 5").
PortalCall FakePortalClient::channelPage(PortalCaller& caller, int channelType, int sort,
                                         const std::optional<ChannelFilter>& filter, int page,
                                         PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply),
                  "channelPage " + std::to_string(channelType) + " sort=" + std::to_string(sort) +
                      " filter=" + filterText(filter) + " page=" + std::to_string(page));
}

// Each filter adds a token, then byPopularity adds "hot" or "new". Two filters, the second empty,
// sorted by popularity, page 1 give "musicPage <name> - hot page=1".
PortalCall FakePortalClient::musicPage(PortalCaller& caller, const MusicFilters& filters,
                                       bool byPopularity, int page,
                                       PortalReply<std::vector<Video>> reply) {
    std::string what = "musicPage";
    for (const auto& filter : filters) {
        what += " " + filterText(filter);
    }
    what += byPopularity ? " hot" : " new";
    return record(caller, std::move(reply), what + " page=" + std::to_string(page));
}

PortalCall FakePortalClient::focusItems(PortalCaller& caller,
                                        PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply), "focusItems");
}

PortalCall FakePortalClient::handPicked(PortalCaller& caller,
                                        PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply), "handPicked");
}

PortalCall FakePortalClient::recommended(PortalCaller& caller,
                                         PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply), "recommended");
}

PortalCall FakePortalClient::topList(PortalCaller& caller, int channelType, int topType, int count,
                                     PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply),
                  "topList " + std::to_string(channelType) + " top=" + std::to_string(topType) +
                      " count=" + std::to_string(count));
}

PortalCall FakePortalClient::uploads(PortalCaller& caller, int start, int limit,
                                     const std::string& user,
                                     PortalReply<std::vector<Video>> reply) {
    // The user comes before start and limit in the text, though it is the later argument.
    return record(
        caller, std::move(reply),
        "uploads " + user + " start=" + std::to_string(start) + " limit=" + std::to_string(limit));
}

PortalCall FakePortalClient::videoDetail(PortalCaller& caller, DetailKind kind,
                                         const std::string& url, PortalReply<VideoDetail> reply) {
    // Programme details get their own prefix, so last("videoDetail") never returns a programme
    // call.
    return record(
        caller, std::move(reply),
        std::string(kind == DetailKind::kProgramme ? "programmeDetail " : "videoDetail ") + url);
}

PortalCall FakePortalClient::relatedVideos(PortalCaller& caller, const std::string& url,
                                           int channelType, PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply),
                  "relatedVideos " + url + " " + std::to_string(channelType));
}

PortalCall FakePortalClient::comments(PortalCaller& caller, const std::string& channel,
                                      const std::string& newsId, int page,
                                      PortalReply<std::vector<Comment>> reply) {
    return record(caller, std::move(reply),
                  "comments " + channel + " " + newsId + " page=" + std::to_string(page));
}

PortalCall FakePortalClient::commentCount(PortalCaller& caller, const std::string& channel,
                                          const std::string& newsId, PortalReply<int> reply) {
    return record(caller, std::move(reply), "commentCount " + channel + " " + newsId);
}

// The unnamed string argument is left out of the text, so tests match comments on channel, id and
// text alone.
PortalCall FakePortalClient::sendComment(PortalCaller& caller, const std::string& channel,
                                         const std::string& newsId, const std::string& text,
                                         const std::string&, PortalReply<int> reply) {
    return record(caller, std::move(reply), "sendComment " + channel + " " + newsId + " " + text);
}

// As in sendComment, the unnamed string is not recorded; `parent` appears after "to=".
PortalCall FakePortalClient::replyComment(PortalCaller& caller, const std::string& channel,
                                          const std::string& newsId, const std::string& parent,
                                          const std::string& text, const std::string&,
                                          PortalReply<int> reply) {
    return record(caller, std::move(reply),
                  "replyComment " + channel + " " + newsId + " to=" + parent + " " + text);
}

PortalCall FakePortalClient::playList(PortalCaller& caller, int videoId,
                                      PortalReply<std::vector<PlayItem>> reply) {
    return record(caller, std::move(reply), "playList " + std::to_string(videoId));
}

PortalCall FakePortalClient::searchVideos(PortalCaller& caller, const std::string& keyword,
                                          int page, int filterType, int sortType,
                                          PortalReply<std::vector<Video>> reply) {
    return record(caller, std::move(reply),
                  "searchVideos " + keyword + " page=" + std::to_string(page) + " filter=" +
                      std::to_string(filterType) + " sort=" + std::to_string(sortType));
}

PortalCall FakePortalClient::searchKeywords(PortalCaller& caller,
                                            PortalReply<std::vector<std::string>> reply) {
    return record(caller, std::move(reply), "searchKeywords");
}

PortalCall FakePortalClient::liveVideos(PortalCaller& caller, int page, bool preview,
                                        PortalReply<std::vector<LiveVideo>> reply) {
    // " preview" is added only when preview is true, so a plain call's text ends at the page
    // number.
    return record(caller, std::move(reply),
                  "liveVideos page=" + std::to_string(page) + (preview ? " preview" : ""));
}

PortalCall FakePortalClient::liveSports(PortalCaller& caller,
                                        PortalReply<std::vector<LiveVideo>> reply) {
    return record(caller, std::move(reply), "liveSports");
}

PortalCall FakePortalClient::liveStreamAddress(PortalCaller& caller, int roomId,
                                               PortalReply<std::string> reply) {
    return record(caller, std::move(reply), "liveStreamAddress " + std::to_string(roomId));
}

PortalCall FakePortalClient::epgChannels(PortalCaller& caller,
                                         PortalReply<std::vector<EpgChannel>> reply) {
    return record(caller, std::move(reply), "epgChannels");
}

PortalCall FakePortalClient::checkUpgrade(PortalCaller& caller, PortalReply<nlohmann::json> reply) {
    return record(caller, std::move(reply), "checkUpgrade");
}

// The unnamed third string is not part of the text; only content and contact are recorded.
PortalCall FakePortalClient::sendFeedback(PortalCaller& caller, const std::string& content,
                                          const std::string& contact, const std::string&,
                                          PortalReply<std::string> reply) {
    return record(caller, std::move(reply), "sendFeedback " + content + " " + contact);
}

}  // namespace vexa::test
