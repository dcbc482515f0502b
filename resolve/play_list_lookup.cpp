/*
 * The lookup is a chain of portal calls made through calls_. start asks for the record's detail
 * only when it has no positive video id, then asks for the play list, and each answer either moves
 * to the next step or ends in finish. finish takes done_ out before running it, so a result is
 * delivered at most once. After cancel(), or after a first result, a late answer finds nothing to
 * run.
 */
#include "resolve/play_list_lookup.h"

#include <utility>

#include "resolve/video_resolver.h"

namespace vexa {

void PlayListLookup::start(const Video& record, std::function<void(Result)> done) {
    // Gives up the calls of an earlier start on this lookup, so their answers cannot finish this
    // run with the old callback or record.
    calls_.cancelAll();
    video_ = record;
    done_ = std::move(done);
    // A positive id skips the detail call; an id of 0 or less must come from the detail named by
    // detailAddressOf.
    if (video_.videoId > 0) {
        askPlayList();
        return;
    }
    const std::optional<DetailAddress> address = detailAddressOf(video_);
    if (!address) {
        finish(Outcome::kUnresolved);
        return;
    }
    calls_.portal().videoDetail(calls_, address->kind, address->url,
                                [this](PortalAnswer<VideoDetail> detail) {
                                    if (!detail.value) {
                                        finish(Outcome::kFailed);
                                    } else if (detail.value->videoId < 1) {
                                        finish(Outcome::kUnresolved);
                                    } else {
                                        // The id is written before askPlayList, which reads it
                                        // from video_, and it also goes back in the Result.
                                        video_.videoId = detail.value->videoId;
                                        completeFromDetail(video_, *detail.value);
                                        askPlayList();
                                    }
                                });
}

void PlayListLookup::cancel() {
    calls_.cancelAll();
    done_ = {};
}

void PlayListLookup::askPlayList() {
    calls_.portal().playList(calls_, video_.videoId,
                             [this](PortalAnswer<std::vector<PlayItem>> items) {
                                 if (!items.value) {
                                     finish(Outcome::kFailed);
                                 } else if (items.value->empty()) {
                                     finish(Outcome::kNotPlayable);
                                 } else {
                                     finish(Outcome::kFound, std::move(*items.value));
                                 }
                             });
}

void PlayListLookup::finish(Outcome outcome, std::vector<PlayItem> items) {
    // std::exchange empties done_ before the call, so a callback that starts or cancels this
    // lookup again does not see the old done_.
    if (auto done = std::exchange(done_, {})) {
        done(Result{outcome, video_, std::move(items)});
    }
}

}  // namespace vexa
