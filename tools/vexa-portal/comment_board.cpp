/*
 * Holds comment threads keyed by channel and newsid, seeds them from the catalogue, and serves
 * reads and posts under one mutex. The constructor gives each clip and each programme a thread of
 * generated comments. Read returns one page, newest first. Post only appends to a thread that
 * already exists. Seeded and posted comments draw their mids from one shared counter, so each mid
 * is unique across all threads.
 */
#include "tools/vexa-portal/comment_board.h"

#include <algorithm>
#include <ctime>

#include "tools/vexa-portal/beijing_time.h"
#include "tools/vexa-portal/catalogue_texts.h"

namespace vexa::portal {
CommentBoard::CommentBoard(const Catalogue& catalogue) {
    auto seed = [this](const std::string& channel, const std::string& newsid, int count,
                       int64_t since) {
        // operator[] creates the thread even when count is 0, so an empty thread still exists and
        // Read returns total 0 instead of none. Entries that share a channel and newsid share one
        // thread.
        std::vector<PortalComment>& thread = threads_[{channel, newsid}];
        for (int i = 0; i < count; ++i) {
            PortalComment comment;
            // The counter is bumped before the nickname and avatar are picked. For example, mid
            // "1" gets nickname index 2 % size and avatar 2.
            comment.mid = std::to_string(next_mid_++);
            comment.nick = Nicknames()[static_cast<size_t>(next_mid_) % Nicknames().size()];
            comment.content =
                CommentLines()[static_cast<size_t>(i + count) % CommentLines().size()];
            // Seeded comments are ten minutes apart from the item's creation time; the third one
            // is at created + 1200.
            comment.time = BeijingDateTime(since + i * 600, "%Y-%m-%d %H:%M:%S");
            comment.avatar = next_mid_;
            thread.push_back(std::move(comment));
        }
    };
    // 0 to 25 comments, so some threads are empty and some need a second page.
    for (const Clip& clip : catalogue.clips()) {
        // vid % 26 gives 0 to 25 comments. For example, vid 45 gets 19 comments and vid 52 gets
        // none.
        seed(clip.comment_channel, clip.newsid, clip.vid % 26, clip.created);
    }
    for (const Programme& programme : catalogue.programmes()) {
        // Programmes get 0 to 6 seeded comments.
        seed(programme.comment_channel, programme.newsid, programme.program_id % 7,
             programme.created);
    }
}

std::optional<CommentBoard::Page> CommentBoard::Read(const std::string& channel,
                                                     const std::string& newsid, int page,
                                                     int page_size) const {
    std::lock_guard lock(mutex_);
    auto found = threads_.find({channel, newsid});
    if (found == threads_.end()) {
        return std::nullopt;
    }
    const std::vector<PortalComment>& thread = found->second;
    Page result;
    result.total = static_cast<int>(thread.size());
    // Pages below 1 count as page 1. For example, page 3 with a page size of 20 skips 40 comments.
    const size_t skip = static_cast<size_t>(std::max(page - 1, 0)) * static_cast<size_t>(page_size);
    for (size_t i = skip;
         i < thread.size() && result.comments.size() < static_cast<size_t>(page_size); ++i) {
        // Threads are stored oldest first, so the index counts from the back. With 25 comments,
        // page 2 of size 20 yields stored indices 4 down to 0.
        result.comments.push_back(thread[thread.size() - 1 - i]);
    }
    return result;
}

CommentBoard::PostResult CommentBoard::Post(const std::string& channel, const std::string& newsid,
                                            const std::string& content, const std::string& parent,
                                            const std::string& nick) {
    std::lock_guard lock(mutex_);
    auto found = threads_.find({channel, newsid});
    if (found == threads_.end()) {
        return PostResult::kUnknownThread;
    }
    std::vector<PortalComment>& thread = found->second;
    // A non-empty parent must be a mid in this same thread. An empty parent makes a top-level
    // comment.
    if (!parent.empty() && std::none_of(thread.begin(), thread.end(),
                                        [&](const PortalComment& c) { return c.mid == parent; })) {
        return PostResult::kUnknownParent;
    }
    // The parent is checked before the size limit, so a bad parent in a full thread reports
    // kUnknownParent.
    if (thread.size() >= kMaxCommentsPerThread) {
        return PostResult::kThreadFull;
    }
    PortalComment comment;
    comment.mid = std::to_string(next_mid_++);
    comment.nick = nick;
    comment.content = content;
    comment.time = BeijingDateTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
    // As with seeded comments, the avatar is the counter value after the increment.
    comment.avatar = next_mid_;
    comment.parent = parent;
    thread.push_back(std::move(comment));
    return PostResult::kPosted;
}

}  // namespace vexa::portal
