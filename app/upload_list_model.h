// A user's uploads as my space and its full list page through them: each page starts after
// every upload shown before (the service counts in items, and my space hands over fewer than a
// page), one page at a time. A reload starts again from the first upload and replaces any
// load under way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/portal_client.h"

namespace vexa {

class UploadListModel {
public:
    // `shown`: the uploads already on screen, which the next page follows.
    UploadListModel(PortalClient& portal, int pageSize, std::vector<Video> shown = {});

    // A page answered (empty when the call failed); `fromStart` when it is the first.
    std::function<void(const std::vector<Video>& page, bool fromStart)> pageShown;

    void reload(const std::string& user);
    // The page after those shown; false, asking nothing, while a page loads.
    bool showMore(const std::string& user);
    // Gives up the page under way; the next one starts where it would have.
    void cancel() { calls_.cancelAll(); }

    bool loading() const { return !calls_.idle(); }
    // The page shown last (at first, the uploads handed over).
    const std::vector<Video>& lastPage() const { return lastPage_; }
    int nextStart() const { return nextStart_; }

private:
    void ask(const std::string& user, int start);

    const int pageSize_;
    std::vector<Video> lastPage_;
    int nextStart_;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa
