// The comment threads of the demo catalogue: seeded comments, and the ones posted while the
// portal runs (kept in memory only).
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/vexa-portal/catalogue.h"

namespace vexa::portal {

struct PortalComment {
    std::string mid, nick, content, time;
    int avatar = 0;      // which avatar picture
    std::string parent;  // mid replied to, or ""
};

class CommentBoard {
public:
    static constexpr size_t kMaxCommentsPerThread = 1000;
    static constexpr size_t kMaxContentBytes = 2000;

    explicit CommentBoard(const Catalogue& catalogue);

    struct Page {
        int total = 0;
        std::vector<PortalComment> comments;  // newest first
    };
    // None when the thread does not exist; pages count from 1.
    std::optional<Page> Read(const std::string& channel, const std::string& newsid, int page,
                             int page_size) const;

    enum class PostResult { kPosted, kUnknownThread, kUnknownParent, kThreadFull };
    PostResult Post(const std::string& channel, const std::string& newsid,
                    const std::string& content, const std::string& parent, const std::string& nick);

private:
    using ThreadKey = std::pair<std::string, std::string>;

    mutable std::mutex mutex_;
    std::map<ThreadKey, std::vector<PortalComment>> threads_;  // guarded by mutex_; oldest first
    int next_mid_ = 1;                                         // guarded by mutex_
};

}  // namespace vexa::portal
