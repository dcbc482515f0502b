// The live tab without its widgets: today's sports live casts in their sections, a reload on a
// pull, and the further batches a section's "more" control asks for. One load runs at a time:
// a pull or a "more" while one runs is ignored.
#pragma once

#include <chrono>
#include <functional>

#include "app/live_sections.h"
#include "data/portal_client.h"

namespace vexa {

class LiveListModel {
public:
    explicit LiveListModel(PortalClient& portal);

    // What the view is told, on the main thread. Any may be unset.
    std::function<void()> loadStarted;   // a reload: the sections are emptied and wait
    std::function<void()> batchStarted;  // a section waits for a further batch
    // The sections changed; `fresh` when a reload's answer shows them.
    std::function<void(bool fresh)> sectionsShown;
    std::function<void()> emptyShown;  // the reload brought nothing to list, or failed
    std::function<void()> loadEnded;
    std::function<void(std::chrono::system_clock::time_point)> keptFrom;

    void refresh();
    // The "more" control of a section: more rows at once, perhaps a further batch.
    void moreClicked(LiveSections::Section section);
    // Gives up the requests (the tab is left).
    void clean();

    const LiveSections& sections() const { return sections_; }
    bool busy() const { return loading_ || batchLoading_; }

private:
    void reloaded(PortalAnswer<std::vector<LiveVideo>> answer);
    void batchAnswered(LiveSections::Section section, PortalAnswer<std::vector<LiveVideo>> answer);

    LiveSections sections_;
    bool loading_ = false;
    bool batchLoading_ = false;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa
