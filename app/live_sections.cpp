/*
 * Sorts a live-cast list into the three sections and pages them. reload sets each section's
 * programmes and first rows. more reveals rows five at a time and, once a section is fully shown,
 * marks it as waiting and numbers a further batch. batchAnswered then takes the control away.
 */
#include "app/live_sections.h"

#include <algorithm>

namespace vexa {

void LiveSections::reload(const std::vector<LiveVideo>& casts) {
    sections_ = {};
    batches_ = {};
    for (const LiveVideo& cast : casts) {
        // State 0 is on air and 2 is upcoming; every other state is dropped.
        switch (cast.getState()) {
            case 0:
                sections_[kOnAir].programmes.push_back(cast);
                break;
            case 2:
                sections_[kUpcoming].programmes.push_back(cast);
                break;
            default:
                break;  // ended: not listed
        }
    }
    sections_[kOnAir].shown = sections_[kOnAir].programmes.size();
    // With 12 upcoming programmes, 5 are shown and the control is offered; with 3, all show and
    // there is no control.
    for (Section growing : {kUpcoming, kReplay}) {
        SectionState& state = sections_[growing];
        state.shown = std::min(kBatch, state.programmes.size());
        state.moreControl = state.programmes.size() > kBatch;
    }
}

bool LiveSections::empty() const {
    return std::all_of(sections_.begin(), sections_.end(),
                       [](const SectionState& state) { return state.programmes.empty(); });
}

LiveSections::MoreStep LiveSections::more(Section which) {
    SectionState& state = sections_[which];
    MoreStep step{state.shown, state.shown, false, 0, which == kReplay};
    // A section of five or fewer has no control; one that asked for a batch waits for it.
    if (state.programmes.size() <= kBatch || state.waitingForBatch || !state.moreControl) {
        return step;
    }
    // Continuing with 12: the first press finds 7 left and shows rows 5 to 10; the second finds 2,
    // shows all 12 and asks for batch page 1.
    const size_t left = state.programmes.size() - state.shown;
    if (left >= kBatch) {
        state.shown += kBatch;
        step.to = state.shown;
        return step;
    }
    state.shown = state.programmes.size();
    step.to = state.shown;
    state.waitingForBatch = true;
    step.askFurther = true;
    step.page = ++batches_[which];
    return step;
}

void LiveSections::batchAnswered(Section which) {
    SectionState& state = sections_[which];
    if (state.waitingForBatch) {
        state.waitingForBatch = false;
        state.moreControl = false;
    }
}

}  // namespace vexa
