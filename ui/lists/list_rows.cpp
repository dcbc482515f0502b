/*
 * Appends comment rows to a VideoListView and restacks the list's rows at one fixed height per row
 * kind.
 */
#include "ui/lists/list_rows.h"

#include <algorithm>

#include "ui/lists/comment_cell_view.h"
#include "ui/lists/video_cell_view.h"
#include "ui/lists/video_list_view.h"

namespace vexa {

void appendCommentRows(VideoListView& list, const std::vector<Comment>& comments,
                       ScreenServices& services, std::time_t now,
                       const std::function<void(const Comment&)>& reply) {
    bool dark = true;
    for (const Comment& comment : comments) {
        auto* row = new CommentCellView(services);
        list.addRow(row, kCommentRowTag);
        row->showComment(comment, dark, now);
        if (reply) {
            row->setReplyHandler(reply);
        }
        // The shading alternates per row and starts dark again on each call, not where the
        // previous batch ended.
        dark = !dark;
    }
}

void relayoutListView(VideoListView& list, RowKind kind, int topMargin, bool animated) {
    const int rowHeight =
        kind == RowKind::kVideoCell ? VideoCellView::kRowHeight : CommentCellView::kRowHeight;
    const int end =
        list.relayoutRows([rowHeight](const QWidget*) { return rowHeight; }, topMargin, animated);
    // At least one pixel taller than the list, so the content can always scroll and be pulled even
    // when it holds few or no rows.
    list.setContentHeight(std::max(end, list.height() + 1));
}

}  // namespace vexa
