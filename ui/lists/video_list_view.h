// The vertical list every list screen shows: rows stacked in order, scrolled by dragging,
// flinging, the wheel and the keys; pulled down past its header it refreshes (asking the
// portal again even when the network was reported down), pulled up past its end it asks for
// more. The screen holding it answers refresh and showMore.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QVariantAnimation;

namespace vexa {

class ListHeaderView;
class ListRow;

class VideoListViewDelegate {
public:
    virtual void refresh() = 0;
    virtual void showMore() = 0;

protected:
    ~VideoListViewDelegate() = default;
};

class VideoListView final : public QWidget {
public:
    static constexpr int kLongPressMs = 1000;
    static constexpr int kPullDelayMs = 500;

    explicit VideoListView(QWidget* parent);

    // Not owned; gets refresh and showMore half a second after the pull that asked.
    void setTarget(VideoListViewDelegate* target) { target_ = target; }

    // Creates or removes the pull-down header and the pull-up footer, and places them.
    void initHeaderAndFooterView(bool header, bool footer);
    ListHeaderView* headerView() const { return header_; }
    ListHeaderView* footerView() const { return footer_; }

    // Rows: children of the content with a positive tag, in the order added.
    QWidget* content() const { return content_; }
    void addRow(QWidget* row, int tag);
    void removeRow(QWidget* row);
    std::vector<QWidget*> rows() const;
    // Removes every row; the header and footer stay. Scrolls to the top.
    void cleanListView();
    // Stacks the rows from `topMargin`, full width, each `heightOf` high, moving in half a
    // second when animated; answers where the stack ends.
    int relayoutRows(const std::function<int(const QWidget*)>& heightOf, int topMargin,
                     bool animated);
    // Places a row at `logical` (content coordinates, y 0 at the top of the content) for
    // screens that lay rows out themselves, such as grids; such a list keeps its rows' widths.
    void placeRow(QWidget* row, const QRect& logical, bool animated);
    void setFullWidthRows(bool fullWidth) { fullWidthRows_ = fullWidth; }
    // The header back at rest above the content, the footer at rest below it.
    void relayoutHeaderAndFooterView();
    // True while the header or the footer spins.
    bool isLoading() const;

    int contentHeight() const { return contentHeight_; }
    void setContentHeight(int height);
    int contentOffset() const { return static_cast<int>(offset_); }
    void setContentOffset(double y);
    void scrollToTop() { setContentOffset(0); }

    // The tag the screen gives the whole list (10: a short list made pullable).
    int listTag() const;
    void setListTag(int tag);

    // Called on every change of the offset, after the pull rules ran (the benchmark counts).
    std::function<void()> scrolled;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double minOffset() const { return -topInset_; }
    double maxOffset() const;
    void placeContent();
    void placeFooter();
    // The pull rules, run whenever the offset moves.
    void scrollViewDidScroll();
    // The finger (or the wheel) let go: a pulled header refreshes.
    void scrollViewDidEndDragging();
    void startRefresh();
    void fling(double velocity);
    void flingStep();
    void settle();
    void stopMotion();
    ListRow* rowAt(const QPoint& point) const;

    QWidget* content_;
    ListHeaderView* header_ = nullptr;
    ListHeaderView* footer_ = nullptr;
    std::vector<QPointer<QWidget>> rows_;
    VideoListViewDelegate* target_ = nullptr;
    int contentHeight_ = 0;
    double offset_ = 0;
    int topInset_ = 0;            // the refreshing header's height while it shows
    bool footerExtends_ = false;  // the content grew by the loading footer's height
    bool fullWidthRows_ = true;

    // The press being followed.
    bool pressed_ = false;
    bool dragging_ = false;
    bool longPressed_ = false;
    QPointF pressPos_;
    double pressOffset_ = 0;
    QPointer<ListRow> pressedRow_;
    QTimer longPress_;
    QElapsedTimer clock_;
    std::deque<std::pair<qint64, double>> samples_;  // (ms, offset) of the last moves

    // Motion after the press: a fling, then a settle back inside the bounds.
    QTimer flingTimer_;
    double velocity_ = 0;  // points per second
    qint64 lastStep_ = 0;
    QPointer<QVariantAnimation> settle_;  // deletes itself when it stops
    QTimer wheelIdle_;
    QWidget* indicator_;  // the thin bar showing where the view is, while it moves
    QTimer indicatorFade_;
};

}  // namespace vexa
