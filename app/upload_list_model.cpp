/*
 * Pages through a user's uploads. ask requests pageSize_ items from a start offset and, on the
 * answer, advances nextStart_ by the page's length. A failed page is empty, so it leaves the
 * offset as it was.
 */
#include "app/upload_list_model.h"

namespace vexa {

UploadListModel::UploadListModel(PortalClient& portal, int pageSize, std::vector<Video> shown)
    : pageSize_(pageSize),
      lastPage_(std::move(shown)),
      nextStart_(static_cast<int>(lastPage_.size())),
      calls_(portal) {}

void UploadListModel::reload(const std::string& user) {
    calls_.cancelAll();
    nextStart_ = 0;
    ask(user, 0);
}

bool UploadListModel::showMore(const std::string& user) {
    if (loading()) {
        return false;
    }
    ask(user, nextStart_);
    return true;
}

void UploadListModel::ask(const std::string& user, int start) {
    calls_.portal().uploads(
        calls_, start, pageSize_, user, [this, start](PortalAnswer<std::vector<Video>> answer) {
            lastPage_ = answer.value ? std::move(*answer.value) : std::vector<Video>{};
            nextStart_ += static_cast<int>(lastPage_.size());
            if (pageShown) {
                pageShown(lastPage_, start == 0);
            }
        });
}

}  // namespace vexa
