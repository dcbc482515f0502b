// The rows screens put in a list without building their own: video rows and comment rows
// appended in order, and the list laid out so it can always be pulled.
#pragma once

#include <ctime>
#include <functional>
#include <vector>

#include "data/comment.h"
#include "data/video.h"

namespace vexa {

class VideoListView;
struct ScreenServices;

enum class RowKind {
    kVideoCell,  // video rows, 73 high
    kComment,    // comment rows, 50 high
};

inline constexpr int kVideoRowTag = 500;
inline constexpr int kCommentRowTag = 2;

// Rows alternate dark and lighter from the first of this batch. With `reply`, each row offers
// a reply to its comment.
void appendCommentRows(VideoListView& list, const std::vector<Comment>& comments,
                       ScreenServices& services, std::time_t now = std::time(nullptr),
                       const std::function<void(const Comment&)>& reply = {});
// Stacks the rows from `topMargin`; the content is at least one point taller than the list,
// and the footer sits below whichever is longer.
void relayoutListView(VideoListView& list, RowKind kind, int topMargin, bool animated);

}  // namespace vexa
