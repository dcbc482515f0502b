/*
 * Adapts the callback-driven WebApi to typed replies. Each call opens a PortalCall for the caller,
 * files a reader under the call's int context, then starts the WebApi operation with requests_ as
 * owner. Completions, errors and cached answers all go through answered, which removes the reader
 * before running it, so a call is delivered at most once and a stopped call not at all. The reader
 * turns the untyped RequestResult into a PortalAnswer<T>, with keptFrom set only for answers
 * delivered from the cache.
 */
#include "data/web_portal_client.h"

#include <type_traits>
#include <variant>

#include "data/answer_parsing.h"
#include "data/web_api.h"

namespace vexa {

namespace {

// Distinguishes list types, so that typedAnswer can treat an unreadable list answer as empty.
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};

// A list answer the reader found nothing in is an empty list, as screens always took it; any
// other record that cannot be read is a failure.
template <typename T>
PortalAnswer<T> typedAnswer(const RequestResult* result, std::string&& failure,
                            std::optional<std::chrono::system_clock::time_point> keptFrom) {
    PortalAnswer<T> answer;
    // Copied before any branch, so a failure carries whatever cache time came with it.
    answer.keptFrom = keptFrom;
    // A null result means the request failed, and its error text becomes the failure.
    if (result == nullptr) {
        answer.failure = std::move(failure);
    } else if (const auto* value = std::get_if<T>(result)) {
        answer.value = *value;
    } else if constexpr (IsList<T>::value) {
        answer.value = T{};
    } else {
        // For VideoDetail, int, std::string or json, a result of the wrong alternative is a
        // failure.
        answer.failure = "the portal's answer could not be read";
    }
    return answer;
}

// Request contexts are ints; a call's is its id, which stays unique among waiting calls
// unless two billion calls start while one waits.
int contextOf(PortalCall call) {
    // Keeps the low 31 bits so the context is never negative. For example, call id 0x80000005 and
    // call id 5 both map to 5.
    return static_cast<int>(static_cast<std::uint64_t>(call) & 0x7fffffffU);
}

const ChannelFilter* orNull(const std::optional<ChannelFilter>& filter) {
    // The pointer is valid only as long as the caller's optional; it is used only while the
    // request call runs.
    return filter ? &*filter : nullptr;
}

}  // namespace

// requests_ is the RequestOwner every operation passes to WebApi, built from the main queue and
// this client.
WebPortalClient::WebPortalClient(MainQueue& mainQueue) : requests_(mainQueue, *this) {}

WebPortalClient::~WebPortalClient() {
    requests_.detach();
}

template <typename T>
PortalCall WebPortalClient::send(PortalCaller& caller, PortalReply<T> reply,
                                 const std::function<void(RequestOwner*, int)>& request) {
    const PortalCall call = open(caller, std::move(reply));
    const int context = contextOf(call);
    // The reader is filed before the request starts, so an answer delivered at once, such as the
    // failure for an empty address, still finds it.
    readers_[context] = [this, call](Outcome outcome) {
        deliver(call, typedAnswer<T>(outcome.result, std::move(outcome.failure), outcome.keptFrom));
    };
    // The request runs now, synchronously, which keeps the lambdas' by-reference captures of the
    // caller's arguments valid.
    request(&requests_, context);
    return call;
}

void WebPortalClient::stop(PortalCall call) {
    // The reader is removed first, so an answer still in flight for this context finds nothing in
    // answered and is dropped.
    const int context = contextOf(call);
    readers_.erase(context);
    requests_.cancel(context);
}

void WebPortalClient::requestComplete(const RequestResult& result, int context) {
    // A fresh answer has no failure text and no cache time.
    answered(context, {&result, {}, std::nullopt});
}

void WebPortalClient::requestError(const std::string& error, int context) {
    // Only an error leaves the result null, which typedAnswer turns into the failure.
    answered(context, {nullptr, error, std::nullopt});
}

void WebPortalClient::requestCompleteFromCache(const RequestResult& result,
                                               std::chrono::system_clock::time_point fetchedAt,
                                               int context) {
    // Like a fresh answer, but carrying the time it was fetched, passed on as keptFrom.
    answered(context, {&result, {}, fetchedAt});
}

void WebPortalClient::answered(int context, Outcome outcome) {
    const auto entry = readers_.find(context);
    // No reader means the call was stopped or already answered, so the outcome is dropped.
    if (entry == readers_.end()) {
        return;
    }
    // The reader is moved out and erased before it runs, so readers_ may change during the reply,
    // for example if the reply opens another call.
    const Reader reader = std::move(entry->second);
    readers_.erase(entry);
    reader(std::move(outcome));
}

PortalCall WebPortalClient::channelPage(PortalCaller& caller, int channelType, int sort,
                                        const std::optional<ChannelFilter>& filter, int page,
                                        PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // orNull passes null when no filter is set.
        WebApi::getChannelVideoList(channelType, sort, orNull(filter), page, owner, context);
    });
}

PortalCall WebPortalClient::musicPage(PortalCaller& caller, const MusicFilters& filters,
                                      bool byPopularity, int page,
                                      PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // Filters 0 to 4 map by position onto the parameters st, ar, ag, ty and ve.
        WebApi::getChannelYYVideoList(orNull(filters[0]), orNull(filters[1]), orNull(filters[2]),
                                      orNull(filters[3]), orNull(filters[4]), byPopularity, page,
                                      owner, context);
    });
}

PortalCall WebPortalClient::focusItems(PortalCaller& caller,
                                       PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [](RequestOwner* owner, int context) {
        WebApi::getRecommendVideoImage(owner, context);
    });
}

PortalCall WebPortalClient::handPicked(PortalCaller& caller,
                                       PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [](RequestOwner* owner, int context) {
        WebApi::getManualRecommendVideoList(owner, context);
    });
}

PortalCall WebPortalClient::recommended(PortalCaller& caller,
                                        PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [](RequestOwner* owner, int context) {
        WebApi::getRecommendVideoList(owner, context);
    });
}

PortalCall WebPortalClient::topList(PortalCaller& caller, int channelType, int topType, int count,
                                    PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getTopVideoList(channelType, topType, count, owner, context);
    });
}

PortalCall WebPortalClient::uploads(PortalCaller& caller, int start, int limit,
                                    const std::string& user,
                                    PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getUploadVideoList(start, limit, user, owner, context);
    });
}

PortalCall WebPortalClient::videoDetail(PortalCaller& caller, DetailKind kind,
                                        const std::string& url, PortalReply<VideoDetail> reply) {
    // A programme is read with its episodes as kVideoInfo; any other kind is read as a simple clip
    // detail.
    const int dataType =
        kind == DetailKind::kProgramme ? data_type::kVideoInfo : data_type::kSimpleVideoInfo;
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getVideoInfo(dataType, url, owner, context);
    });
}

PortalCall WebPortalClient::relatedVideos(PortalCaller& caller, const std::string& url,
                                          int channelType, PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getReleativeVideoList(url, channelType, owner, context);
    });
}

PortalCall WebPortalClient::comments(PortalCaller& caller, const std::string& channel,
                                     const std::string& newsId, int page,
                                     PortalReply<std::vector<Comment>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // Read as kCommentList, so the answer becomes a vector of Comment.
        WebApi::getCommentInfo(data_type::kCommentList, channel, newsId, page, owner, context);
    });
}

PortalCall WebPortalClient::commentCount(PortalCaller& caller, const std::string& channel,
                                         const std::string& newsId, PortalReply<int> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // Always page 1: the count comes from the comment list request, read as kCommentCount.
        WebApi::getCommentNum(data_type::kCommentCount, channel, newsId, 1, owner, context);
    });
}

PortalCall WebPortalClient::sendComment(PortalCaller& caller, const std::string& channel,
                                        const std::string& newsId, const std::string& text,
                                        const std::string& accessToken, PortalReply<int> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // Submissions are read as kCommentReturn, an int status, which WebApi does not keep.
        WebApi::sendComment(data_type::kCommentReturn, channel, newsId, text, accessToken, owner,
                            context);
    });
}

PortalCall WebPortalClient::replyComment(PortalCaller& caller, const std::string& channel,
                                         const std::string& newsId, const std::string& parent,
                                         const std::string& text, const std::string& accessToken,
                                         PortalReply<int> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // A reply is read like a new comment, as kCommentReturn.
        WebApi::replyComment(data_type::kCommentReturn, channel, newsId, parent, text, accessToken,
                             owner, context);
    });
}

PortalCall WebPortalClient::playList(PortalCaller& caller, int videoId,
                                     PortalReply<std::vector<PlayItem>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getPlayList(videoId, owner, context);
    });
}

PortalCall WebPortalClient::searchVideos(PortalCaller& caller, const std::string& keyword, int page,
                                         int filterType, int sortType,
                                         PortalReply<std::vector<Video>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::searchVideos(keyword, page, filterType, sortType, owner, context);
    });
}

PortalCall WebPortalClient::searchKeywords(PortalCaller& caller,
                                           PortalReply<std::vector<std::string>> reply) {
    return send(caller, std::move(reply),
                [](RequestOwner* owner, int context) { WebApi::getSearchKeyword(owner, context); });
}

PortalCall WebPortalClient::liveVideos(PortalCaller& caller, int page, bool preview,
                                       PortalReply<std::vector<LiveVideo>> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getLiveVideoList(page, preview, owner, context);
    });
}

PortalCall WebPortalClient::liveSports(PortalCaller& caller,
                                       PortalReply<std::vector<LiveVideo>> reply) {
    return send(caller, std::move(reply), [](RequestOwner* owner, int context) {
        WebApi::getLiveSportsVideoList(owner, context);
    });
}

PortalCall WebPortalClient::liveStreamAddress(PortalCaller& caller, int roomId,
                                              PortalReply<std::string> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        WebApi::getLiveVideoM3u8(roomId, owner, context);
    });
}

PortalCall WebPortalClient::epgChannels(PortalCaller& caller,
                                        PortalReply<std::vector<EpgChannel>> reply) {
    return send(caller, std::move(reply), [](RequestOwner* owner, int context) {
        WebApi::getEpgChannelList(owner, context);
    });
}

PortalCall WebPortalClient::checkUpgrade(PortalCaller& caller, PortalReply<nlohmann::json> reply) {
    return send(caller, std::move(reply), [](RequestOwner* owner, int context) {
        // The upgrade address is built when the request starts. kJson answers arrive as json and
        // are never kept.
        WebApi::getCheckUpgrade(data_type::kJson, WebApi::getUpgradeUrl(), owner, context);
    });
}

PortalCall WebPortalClient::sendFeedback(PortalCaller& caller, const std::string& content,
                                         const std::string& contact,
                                         const std::string& clientVersion,
                                         PortalReply<std::string> reply) {
    return send(caller, std::move(reply), [&](RequestOwner* owner, int context) {
        // The feedback address is built from the arguments when the request starts. kText answers
        // arrive as a string and are never kept.
        WebApi::sendFeedback(data_type::kText,
                             WebApi::getFeedbackUrl(content, contact, clientVersion), owner,
                             context);
    });
}

}  // namespace vexa
