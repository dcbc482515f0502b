// Paints the rows of a VideoRowList as the row widgets of the other lists look: a video's
// picture, title, facts and buttons; a live cast's state, title and times; a live section's
// title and its "more" control. Where each part sits is said once here, for the painting, the
// presses and the accessible parts alike.
#pragma once

#include <QStyledItemDelegate>

#include "ui/lists/video_row_model.h"

namespace vexa {

enum class RowButton { kNone, kWatchLater, kFavourite, kInfo };

struct VideoRowParts {
    QRect picture, title, facts, length, watchLater, favourite, info;
};
// In a video row at `row`; an empty rect for a part the row does not show.
VideoRowParts videoRowParts(const VideoRowItem& item, const QRect& row);
// The button at `at` (list coordinates) in the video row at `row`.
RowButton buttonAt(const VideoRowItem& item, const QRect& row, QPoint at);

struct LiveRowParts {
    QRect state, title, time;
};
LiveRowParts liveRowParts(const QRect& row);
// A live cast's time, "12月01日 20:00 - 22:00", in the device's time zone; its state's words.
QString liveTimeText(const LiveVideo& live);
QString liveStateText(const LiveVideo& live);

class VideoRowDelegate final : public QStyledItemDelegate {
public:
    static constexpr int kVideoHeight = 73;
    static constexpr int kLiveHeight = 56;
    static constexpr int kSectionHeight = 28;
    static constexpr int kMoreHeight = 40;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The widths rows take: a video or live row one column's, the others the whole list's.
    void setWidths(int column, int full);
    // The gallery row's height (the widget set on it fills it).
    void setFocusHeight(int height) { focusHeight_ = height; }
    // The row under a press, drawn pressed until it ends.
    void setPressedRow(int row) { pressedRow_ = row; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintVideo(QPainter& painter, const VideoRowItem& item, const QRect& row,
                    bool pressed) const;
    void paintLive(QPainter& painter, const VideoRowItem& item, const QRect& row,
                   bool pressed) const;

    int column_ = 320;
    int full_ = 320;
    int focusHeight_ = 0;
    int pressedRow_ = -1;
};

const VideoRowItem& rowItem(const QModelIndex& index);

}  // namespace vexa
