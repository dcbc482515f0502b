// The first half of resolving a record, for what does not play it at once (a download): the
// portal's video id, from the record's detail when the record names none, then the play list
// of that video. Never from the viewing history. One lookup per record; dropping it gives up
// its calls, and `done` is not run.
#pragma once

#include <functional>
#include <vector>

#include "data/play_item.h"
#include "data/portal_client.h"
#include "data/video.h"

namespace vexa {

class PlayListLookup {
public:
    enum class Outcome {
        kFound,        // `items` holds the play list, never empty
        kUnresolved,   // no identifiers, or a detail that names no video
        kNotPlayable,  // a play list without segments
        kFailed,       // a call failed
    };
    struct Result {
        Outcome outcome;
        Video video;  // the record with its video id and what its detail told
        std::vector<PlayItem> items;
    };

    // Main thread; the client outlives the lookup.
    explicit PlayListLookup(PortalClient& portal) : calls_(portal) {}

    // `done` runs once on the main thread, perhaps before this returns.
    void start(const Video& record, std::function<void(Result)> done);
    // Gives up the calls on their way; `done` is not run.
    void cancel();

private:
    void askPlayList();
    void finish(Outcome outcome, std::vector<PlayItem> items = {});

    Video video_;
    std::function<void(Result)> done_;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa
