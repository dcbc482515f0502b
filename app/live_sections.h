// The live tab's sections and how they grow: programmes on air (all shown at once), those
// still to come, and replays (which today's live-cast list never fills), five rows at a
// time behind a "more" control. When a section has shown everything it asks for a further
// batch; that answer adds nothing, and the control goes.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "data/live_video.h"

namespace vexa {

class LiveSections {
public:
    enum Section { kOnAir = 0, kUpcoming = 1, kReplay = 2 };
    static constexpr size_t kBatch = 5;

    struct SectionState {
        std::vector<LiveVideo> programmes;  // every programme the section lists
        size_t shown = 0;                   // the first `shown` of them are rows
        bool moreControl = false;           // the "more" control is offered
        bool waitingForBatch = false;       // a further batch was asked for
    };

    // What a press on "more" did: rows [from, to) are new; a further batch is asked for
    // with `page` when `askFurther` is set.
    struct MoreStep {
        size_t from = 0;
        size_t to = 0;
        bool askFurther = false;
        int page = 0;
        bool isPreview = false;  // the replay section's batches are previews
    };

    // A fresh load's answer: programmes by their state now; ended ones are left out.
    void reload(const std::vector<LiveVideo>& casts);
    // Nothing to list: the empty panel shows instead.
    bool empty() const;
    const SectionState& section(Section which) const { return sections_[which]; }
    MoreStep more(Section which);
    // The further batch answered, or failed: the section's control goes.
    void batchAnswered(Section which);

private:
    std::array<SectionState, 3> sections_;
    std::array<int, 3> batches_{};  // further batches asked for, per section
};

}  // namespace vexa
