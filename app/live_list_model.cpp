/*
 * Drives the live tab's loads: refresh and moreClicked each start a portal request only while
 * nothing is loading, and the answers, arriving through calls_, update the LiveSections and then
 * tell the view through the optional hooks. loading_ and batchLoading_ are set before a request
 * goes out and cleared first in its answer or by clean, so busy() turns away a second load until
 * then.
 */
#include "app/live_list_model.h"

#include "app/model_hooks.h"

namespace vexa {

LiveListModel::LiveListModel(PortalClient& portal) : calls_(portal) {}

void LiveListModel::refresh() {
    if (busy()) {
        return;
    }
    // Emptying the sections first lets the view show them waiting while the request runs.
    sections_.reload({});
    loading_ = true;
    tell(loadStarted);
    calls_.portal().liveSports(calls_, [this](auto answer) { reloaded(std::move(answer)); });
}

void LiveListModel::moreClicked(LiveSections::Section section) {
    if (busy()) {
        return;
    }
    const LiveSections::MoreStep step = sections_.more(section);
    // Rows were added only when to exceeds from; a press that only asks for a batch adds none.
    if (step.to > step.from && sectionsShown) {
        sectionsShown(false);
    }
    if (!step.askFurther) {
        return;
    }
    batchLoading_ = true;
    tell(batchStarted);
    calls_.portal().liveVideos(calls_, step.page, step.isPreview, [this, section](auto answer) {
        batchAnswered(section, std::move(answer));
    });
}

void LiveListModel::clean() {
    calls_.cancelAll();
    loading_ = batchLoading_ = false;
    tell(loadEnded);
}

void LiveListModel::reloaded(PortalAnswer<std::vector<LiveVideo>> answer) {
    loading_ = false;
    if (answer.keptFrom && keptFrom) {
        keptFrom(*answer.keptFrom);
    }
    // A failed answer has no value, so the sections reload empty and the view is told emptyShown.
    sections_.reload(answer.value ? *answer.value : std::vector<LiveVideo>{});
    if (sections_.empty()) {
        tell(emptyShown);
    } else if (sectionsShown) {
        sectionsShown(true);
    }
    tell(loadEnded);
}

void LiveListModel::batchAnswered(LiveSections::Section section,
                                  PortalAnswer<std::vector<LiveVideo>> answer) {
    batchLoading_ = false;
    if (answer.keptFrom && keptFrom) {
        keptFrom(*answer.keptFrom);
    }
    // A further batch adds no programmes, whatever it brings: it ends the section's growth.
    sections_.batchAnswered(section);
    if (sectionsShown) {
        sectionsShown(false);
    }
    tell(loadEnded);
}

}  // namespace vexa
