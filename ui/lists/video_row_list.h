// The list of the video screens (a channel, the home tab, the top lists, search results,
// live casts): a QListView over a VideoRowModel, painted by a VideoRowDelegate. A finger or a
// left-button drag scrolls it (QScroller, with overshoot), and so do the wheel and the keys;
// pulled down past its top it refreshes ("下拉可以刷新" → "松开即可刷新" → "正在刷新"), and
// at its end it asks for the next page, by itself or when pulled up past the end. A tap,
// Enter or an accessible press opens the row as its screen says; a video row's buttons save
// it or open its detail. Windows 700 points wide or more show the rows in columns.
#pragma once

#include <QAccessible>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "ui/lists/video_row_delegate.h"
#include "ui/lists/video_row_model.h"

namespace vexa {

class DragScroller;
class ListHeaderView;
struct ScreenServices;

// What a video's detail control does: its detail screen, or for a hand-picked link without
// one, its page in the browser.
void showVideoInfo(ScreenServices& services, const Video& video);

class VideoRowList final : public QListView {
    Q_OBJECT

public:
    static constexpr int kPullDelayMs = 500;
    static constexpr int kWideWidth = 700;
    static constexpr int kColumnWidth = 360;  // the least a column takes on a wide window

    VideoRowList(ScreenServices& services, QWidget* parent);
    ~VideoRowList() override;

    VideoRowModel& rows() const { return *rows_; }
    VideoRowDelegate& rowDelegate() const { return *delegate_; }
    int columns() const { return columns_; }

    // Creates or removes the pull-down header and the pull-up footer.
    void initHeaderAndFooterView(bool header, bool footer);
    ListHeaderView* headerView() const { return header_; }
    ListHeaderView* footerView() const { return footer_; }
    // Whatever was asked for has come: the header and the footer are back at rest.
    void relayoutHeaderAndFooterView();
    // True while the header or the footer spins.
    bool isLoading() const;

    // The screen's: a pull (or F5) asks to refresh; `showMore` asks for the next page and
    // answers whether one is on its way (the footer spins until relayoutHeaderAndFooterView).
    std::function<void()> refresh;
    std::function<bool()> showMore;
    // A row other than a video's was opened (a live cast, a section's "more").
    std::function<void(int row)> opened;
    // The gallery row's widget, over the row whose kind is kFocus.
    void setFocusWidget(int row, QWidget* widget, int height);

    // What a tap does on the row, or on one of a video row's buttons.
    void activate(int row, RowButton button = RowButton::kNone);

    // Where the row is, in the list's viewport.
    QRect rowRect(int row) const { return visualRect(rows_->index(row)); }
    int contentOffset() const;
    void setContentOffset(int y);
    int contentHeight() const;

    // The accessible parts of its rows, kept while their rows stay (GUI thread only).
    QAccessible::Id accessiblePart(int row, int part,
                                   const std::function<QAccessibleInterface*()>& make);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The overshoot of the scroller: negative past the top, positive past the end.
    void pulled(int overshoot);
    void dragEnded();
    void startRefresh();
    void pullMore();
    bool askMore();
    void placeHeaderAndFooter();
    void updateWidths();
    void forgetAccessibleParts();
    void watchLater(int row);
    void favourite(int row);
    void setWatchLaterBadge(int count);

    ScreenServices& services_;
    VideoRowModel* rows_;
    VideoRowDelegate* delegate_;
    DragScroller* scroller_;
    ListHeaderView* header_ = nullptr;
    ListHeaderView* footer_ = nullptr;
    int columns_ = 1;
    int overshoot_ = 0;        // how far the scroller took the content past an end
    bool pulledMore_ = false;  // the drag going on asked for more already
    int wheelPull_ = 0;        // how far the wheel pulled past the top, at a third of its travel
    QTimer wheelIdle_;
    int pressedRow_ = -1;
    RowButton pressedButton_ = RowButton::kNone;
    std::map<std::pair<int, int>, QAccessible::Id> accessibleParts_;  // by row and part
};

}  // namespace vexa
