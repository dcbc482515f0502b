/*
 * Implements a scrolling list widget. Rows, header and footer live on one content widget, which
 * sits kPullRoom above the view and is moved up by the offset, so logical y 0 is at the view's top
 * when the offset is 0. Press, move and release follow a drag and sample offsets; on release, the
 * speed of the last samples either starts a fling or lets the list settle. A fling decays each
 * tick, then settle animates back inside the bounds. Every change of the offset runs
 * scrollViewDidScroll, which arms the header or starts the footer's load; a refresh or load
 * reaches the target kPullDelayMs later.
 */
#include "ui/lists/video_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "data/offline_answers.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/list_row.h"
#include "ui/lists/view_tag.h"

namespace vexa {
namespace {

// Room above and below the content for pulls: children sit this far down in it.
constexpr int kPullRoom = 400;
// Each fling step multiplies the speed by exp(-2.6 × seconds); past an end, 12 times that rate
// applies. At a 16 ms step inside the bounds the factor is about 0.959.
constexpr double kFlingFriction = 2.6;  // per second: the speed falls to e^-2.6 after 1 s
// A release slower than this settles instead of flinging. Past an end, a fling that falls below it
// stops and settles.
constexpr double kMinFlingSpeed = 250;  // points per second
// Moves older than this are dropped, keeping at least two samples. The release speed is taken only
// when the remaining span is at most twice this.
constexpr int kSampleWindowMs = 100;
constexpr int kSettleMs = 300;
// After this long with no wheel event, the wheel counts as let go.
constexpr int kWheelIdleMs = 220;
constexpr int kKeyStep = 40;

// A thin bar that ignores the mouse, drawn as a rounded rect whose corner radius is half its
// width, so a 3-wide bar is a pill.
class ScrollIndicator final : public QWidget {
public:
    explicit ScrollIndicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 110));
        painter.drawRoundedRect(rect(), width() / 2.0, width() / 2.0);
    }
};

}  // namespace

VideoListView::VideoListView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    content_ = new QWidget(this);
    indicator_ = new ScrollIndicator(this);
    indicator_->hide();
    indicatorFade_.setSingleShot(true);
    indicatorFade_.setInterval(600);
    connect(&indicatorFade_, &QTimer::timeout, indicator_, &QWidget::hide);
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    // The long press fires only while the press is still held, has not turned into a drag, and its
    // row still exists. Setting longPressed_ keeps the release from also tapping.
    connect(&longPress_, &QTimer::timeout, this, [this] {
        if (pressed_ && !dragging_ && pressedRow_) {
            longPressed_ = true;
            pressedRow_->setPressed(false);
            pressedRow_->longPressed();
        }
    });
    flingTimer_.setInterval(16);
    connect(&flingTimer_, &QTimer::timeout, this, [this] { flingStep(); });
    wheelIdle_.setSingleShot(true);
    wheelIdle_.setInterval(kWheelIdleMs);
    // The wheel going idle acts as a release: an armed header refreshes, then an overpull slides
    // back.
    connect(&wheelIdle_, &QTimer::timeout, this, [this] {
        scrollViewDidEndDragging();
        settle();
    });
    clock_.start();
    placeContent();
}

void VideoListView::initHeaderAndFooterView(bool header, bool footer) {
    if (header && header_ == nullptr) {
        header_ = new ListHeaderView(content_);
        // Negative tags keep the header and footer out of rows(), which takes only positive tags.
        setViewTag(header_, -1);
        header_->show();
    } else if (!header && header_ != nullptr) {
        delete header_;
        header_ = nullptr;
    }
    if (footer && footer_ == nullptr) {
        footer_ = new ListHeaderView(content_);
        setViewTag(footer_, -2);
        footer_->show();
    } else if (!footer && footer_ != nullptr) {
        delete footer_;
        footer_ = nullptr;
    }
    relayoutHeaderAndFooterView();
}

void VideoListView::addRow(QWidget* row, int tag) {
    setViewTag(row, tag);
    row->setParent(content_);
    // A new row sits at logical y 0 until the screen lays the rows out again. With full-width rows
    // it takes the view's width.
    row->setGeometry(0, kPullRoom, fullWidthRows_ ? width() : row->width(), row->height());
    row->show();
    rows_.emplace_back(row);
}

void VideoListView::removeRow(QWidget* row) {
    // Taking the row out of rows_ before the deferred delete keeps any layout run in between from
    // placing it.
    rows_.erase(std::remove(rows_.begin(), rows_.end(), row), rows_.end());
    row->hide();
    row->deleteLater();
}

std::vector<QWidget*> VideoListView::rows() const {
    std::vector<QWidget*> result;
    for (const QPointer<QWidget>& row : rows_) {
        // QPointer entries go null when a row is deleted elsewhere, so deleted rows drop out here
        // as well.
        if (row && viewTag(row) > 0) {
            result.push_back(row);
        }
    }
    return result;
}

void VideoListView::cleanListView() {
    for (QWidget* row : rows()) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    stopMotion();
    // During a refresh minOffset is minus the header height, so the spinning header stays in view.
    setContentOffset(minOffset());
}

void VideoListView::placeRow(QWidget* row, const QRect& logical, bool animated) {
    const QRect target = logical.translated(0, kPullRoom);
    // A move still running from an earlier layout would carry the row to its old place.
    for (auto* running : row->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
        running->stop();
    }
    // A row already at its target still has its running move stopped above.
    if (row->geometry() == target) {
        return;
    }
    if (animated) {
        // Parenting the animation to the row ties its life to the row and lets the search above
        // find it.
        auto* move = new QPropertyAnimation(row, "geometry", row);
        move->setDuration(500);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setEndValue(target);
        move->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        row->setGeometry(target);
    }
}

// For example, topMargin 10 and three rows 73 high put the rows at 10, 83 and 156 and return 229.
// The content height is left alone; the caller passes the result to setContentHeight.
int VideoListView::relayoutRows(const std::function<int(const QWidget*)>& heightOf, int topMargin,
                                bool animated) {
    int y = topMargin;
    for (QWidget* row : rows()) {
        const int height = heightOf(row);
        placeRow(row, QRect(0, y, width(), height), animated);
        y += height;
    }
    return y;
}

void VideoListView::setContentHeight(int height) {
    contentHeight_ = height;
    // A new height already counts whatever the footer's load added, so the room the footer
    // borrowed is no longer added on.
    footerExtends_ = false;
    placeContent();
    placeFooter();
}

void VideoListView::relayoutHeaderAndFooterView() {
    if (header_ != nullptr) {
        header_->setGeometry(0, kPullRoom - ListHeaderView::kHeight, width(),
                             ListHeaderView::kHeight);
        header_->setView(ListHeaderView::kAtRest, kRefreshAtRest);
    }
    // Dropping the inset lets the refreshing header slide out. A settle while a finger is down
    // would fight the drag, so the release settles instead.
    if (topInset_ != 0) {
        topInset_ = 0;
        if (!pressed_) {
            settle();
        }
    }
    if (footer_ != nullptr) {
        // A footer that spun at the end of the content gives its room back.
        if (footerExtends_) {
            contentHeight_ -= ListHeaderView::kHeight;
            footerExtends_ = false;
            placeContent();
        }
        placeFooter();
        footer_->setView(ListHeaderView::kArmed, kMoreAtRest);
    }
}

void VideoListView::placeFooter() {
    if (footer_ != nullptr) {
        // A footer at rest sits after the content, or at the bottom of the view when the content
        // is shorter. For example, with a view 600 high and content 400 high it sits at 600. While
        // loading it fills the last header-height of the grown content.
        const int top = footerExtends_ ? contentHeight_ - ListHeaderView::kHeight
                                       : std::max(height(), contentHeight_);
        footer_->setGeometry(0, kPullRoom + top, width(), ListHeaderView::kHeight);
    }
}

bool VideoListView::isLoading() const {
    return (header_ != nullptr && header_->state() == ListHeaderView::kLoading) ||
           (footer_ != nullptr && footer_->state() == ListHeaderView::kLoading);
}

int VideoListView::listTag() const {
    return viewTag(this);
}

void VideoListView::setListTag(int tag) {
    setViewTag(this, tag);
}

double VideoListView::maxOffset() const {
    // The result is 0 when the content fits the view. For example, content 1000 high in a view 600
    // high gives 400.
    return std::max(0, contentHeight_ - height());
}

void VideoListView::setContentOffset(double y) {
    offset_ = y;
    placeContent();
}

void VideoListView::placeContent() {
    const int footerRoom = footer_ != nullptr ? ListHeaderView::kHeight : 0;
    // The height covers the pull room on both sides, the larger of the content and the view, and
    // the footer. At offset -100 the content's top is at -300, so logical y 0 shows 100 down.
    content_->setGeometry(0, -kPullRoom - contentOffset(), width(),
                          kPullRoom * 2 + std::max(contentHeight_, height()) + footerRoom);
    // The indicator: its length is the visible share of the content.
    if (contentHeight_ > height() && height() > 0) {
        // For example, a view 600 high over content 2400 high gives a share of 0.25 and a bar 150
        // long. At offset 900 of 1800 the bar's top is at (600 − 150) × 0.5 = 225.
        const double share = double(height()) / contentHeight_;
        const int length = std::max(24, int(height() * share));
        const double progress = std::clamp(offset_ / maxOffset(), 0.0, 1.0);
        indicator_->setGeometry(width() - 5, int((height() - length) * progress), 3, length);
        // The bar shows only while the list moves. Each move restarts the fade, so it hides 600 ms
        // after the last one.
        if (pressed_ || flingTimer_.isActive() || wheelIdle_.isActive()) {
            indicator_->show();
            indicator_->raise();
            indicatorFade_.start();
        }
    }
}

void VideoListView::scrollViewDidScroll() {
    const int y = contentOffset();
    if (header_ != nullptr && y < 0) {
        // The header arms once it is pulled more than its own height below the top, and goes back
        // to rest if pulled back before release.
        if (y < -ListHeaderView::kHeight && header_->state() == ListHeaderView::kAtRest) {
            header_->setView(ListHeaderView::kArmed, kRefreshArmed);
        } else if (y >= -ListHeaderView::kHeight && header_->state() == ListHeaderView::kArmed) {
            header_->setView(ListHeaderView::kAtRest, kRefreshAtRest);
        }
    }
    // The loading-state check keeps one pull from asking for more twice. The content grows by the
    // footer's height so the spinning footer stays reachable until setContentHeight or a relayout
    // gives that room back.
    if (footer_ != nullptr && footer_->state() != ListHeaderView::kLoading &&
        y > contentHeight_ - height() + ListHeaderView::kHeight) {
        footer_->setView(ListHeaderView::kLoading, kLoadingMore);
        contentHeight_ += ListHeaderView::kHeight;
        footerExtends_ = true;
        placeContent();
        placeFooter();
        QTimer::singleShot(kPullDelayMs, this, [this] {
            if (target_ != nullptr) {
                target_->showMore();
            }
        });
    }
    // The callback runs after the pull rules, so it sees any state they changed.
    if (scrolled) {
        scrolled();
    }
}

void VideoListView::scrollViewDidEndDragging() {
    if (header_ != nullptr && header_->state() == ListHeaderView::kArmed) {
        startRefresh();
    }
}

// Requires a header; both callers check for one.
void VideoListView::startRefresh() {
    header_->setView(ListHeaderView::kLoading, kRefreshing);
    // The header stays in view, spinning, until the screen has its new rows.
    topInset_ = ListHeaderView::kHeight;
    // The timer is tied to this view, so it does not run after the list is gone. The rows are
    // cleared before the target refills them.
    QTimer::singleShot(kPullDelayMs, this, [this] {
        cleanListView();
        // The user asks for the portal again, whatever the reachability watch said last:
        // answers kept for the offline state are given only once it is not reached again.
        setNetworkKnownDown(false);
        if (target_ != nullptr) {
            target_->refresh();
        }
    });
}

ListRow* VideoListView::rowAt(const QPoint& point) const {
    // The search walks up from the deepest widget under the point to the first ListRow. Reaching
    // the content itself, such as over the header, footer or empty space, gives null.
    for (QWidget* child = content_->childAt(content_->mapFrom(this, point)); child != nullptr;
         child = child->parentWidget()) {
        if (child == content_) {
            return nullptr;
        }
        if (auto* row = dynamic_cast<ListRow*>(child)) {
            return row;
        }
    }
    return nullptr;
}

void VideoListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Stopping motion lets a press catch a moving list.
    stopMotion();
    setFocus(Qt::MouseFocusReason);
    pressed_ = true;
    dragging_ = false;
    longPressed_ = false;
    pressPos_ = event->position();
    pressOffset_ = offset_;
    samples_.clear();
    // The first sample is the offset at the press, so a quick flick still has two samples to
    // measure.
    samples_.emplace_back(clock_.elapsed(), offset_);
    pressedRow_ = rowAt(event->position().toPoint());
    if (pressedRow_) {
        pressedRow_->setPressed(true);
        longPress_.start();
    }
}

void VideoListView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    const double moved = event->position().y() - pressPos_.y();
    if (!dragging_) {
        // Once the long press has fired, the press can no longer turn into a drag.
        if (std::abs(moved) < QApplication::startDragDistance() || longPressed_) {
            return;
        }
        dragging_ = true;
        longPress_.stop();
        if (pressedRow_) {
            pressedRow_->setPressed(false);
        }
    }
    // Past either end the content follows the finger at half speed.
    double y = pressOffset_ - moved;
    if (y < minOffset()) {
        // For example, with minOffset 0, dragging down 200 from offset 0 gives −200, halved to
        // −100.
        y = minOffset() - (minOffset() - y) / 2;
    } else if (y > maxOffset()) {
        y = maxOffset() + (y - maxOffset()) / 2;
    }
    setContentOffset(y);
    const qint64 now = clock_.elapsed();
    samples_.emplace_back(now, offset_);
    while (samples_.size() > 2 && now - samples_.front().first > kSampleWindowMs) {
        samples_.pop_front();
    }
    scrollViewDidScroll();
}

void VideoListView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = false;
    longPress_.stop();
    // The row is held locally and the press is cleared before the row is tapped.
    QPointer<ListRow> row = pressedRow_;
    pressedRow_.clear();
    if (!dragging_) {
        if (row) {
            row->setPressed(false);
            if (!longPressed_) {
                row->tapped();
            }
        }
        settle();
        return;
    }
    dragging_ = false;
    scrollViewDidEndDragging();
    double velocity = 0;
    // For example, moving from offset 100 to 160 over 60 ms gives 1000 points per second. A span
    // over 200 ms gives 0, so the list settles.
    if (samples_.size() >= 2) {
        const auto& [firstTime, firstOffset] = samples_.front();
        const qint64 span = clock_.elapsed() - firstTime;
        if (span > 0 && span <= 2 * kSampleWindowMs) {
            velocity = (offset_ - firstOffset) * 1000.0 / span;
        }
    }
    // A release past an end never flings; it settles back.
    if (std::abs(velocity) >= kMinFlingSpeed && offset_ >= minOffset() && offset_ <= maxOffset()) {
        fling(velocity);
    } else {
        settle();
    }
}

void VideoListView::fling(double velocity) {
    velocity_ = velocity;
    lastStep_ = clock_.elapsed();
    flingTimer_.start();
}

void VideoListView::flingStep() {
    const qint64 now = clock_.elapsed();
    // Real elapsed time is used rather than the 16 ms interval, so late ticks do not slow the
    // motion.
    const double seconds = (now - lastStep_) / 1000.0;
    lastStep_ = now;
    double y = offset_ + velocity_ * seconds;
    // Past an end the motion is braked hard, then the content settles back.
    const bool outside = y < minOffset() || y > maxOffset();
    velocity_ *= std::exp(-(outside ? 12 * kFlingFriction : kFlingFriction) * seconds);
    setContentOffset(y);
    scrollViewDidScroll();
    if (std::abs(velocity_) < (outside ? kMinFlingSpeed : 20)) {
        flingTimer_.stop();
        settle();
    }
}

void VideoListView::settle() {
    // Settling clamps to the bounds; the refreshing header's inset is part of minOffset.
    const double target = std::clamp(offset_, minOffset(), std::max(minOffset(), maxOffset()));
    if (target == offset_) {
        return;
    }
    // A settle still running is stopped, which deletes it, before the new one starts from the
    // current offset.
    if (settle_ != nullptr) {
        settle_->stop();
    }
    settle_ = new QVariantAnimation(this);
    settle_->setDuration(kSettleMs);
    settle_->setEasingCurve(QEasingCurve::OutCubic);
    settle_->setStartValue(offset_);
    settle_->setEndValue(target);
    // Each frame runs the pull rules, so settling past the header's height can disarm it.
    connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setContentOffset(value.toDouble());
        scrollViewDidScroll();
    });
    settle_->start(QAbstractAnimation::DeleteWhenStopped);
}

void VideoListView::stopMotion() {
    flingTimer_.stop();
    if (settle_ != nullptr) {
        settle_->stop();
    }
}

void VideoListView::wheelEvent(QWheelEvent* event) {
    const double delta =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 2.0;
    if (delta == 0) {
        event->ignore();
        return;
    }
    stopMotion();
    double y = offset_ - delta;
    // The wheel pulls past an end at a third of its speed, so that rolling up to the top
    // does not refresh by accident.
    if (y < minOffset()) {
        // For example, at offset 0 with minOffset 0, a 60 notch upward lands at −20.
        y = std::min(offset_, minOffset()) - (std::min(offset_, minOffset()) - y) / 3;
    } else if (y > maxOffset()) {
        y = std::max(offset_, maxOffset()) + (y - std::max(offset_, maxOffset())) / 3;
    }
    setContentOffset(y);
    scrollViewDidScroll();
    wheelIdle_.start();
}

// Key moves are clamped, so keys never pull past an end. Home goes to minOffset, which keeps a
// refreshing header in view.
void VideoListView::keyPressEvent(QKeyEvent* event) {
    double y = offset_;
    switch (event->key()) {
        case Qt::Key_Up:
            y -= kKeyStep;
            break;
        case Qt::Key_Down:
            y += kKeyStep;
            break;
        case Qt::Key_PageUp:
            y -= height() * 0.9;
            break;
        case Qt::Key_PageDown:
            y += height() * 0.9;
            break;
        case Qt::Key_Home:
            y = minOffset();
            break;
        case Qt::Key_End:
            y = maxOffset();
            break;
        case Qt::Key_F5:
            if (header_ != nullptr && !isLoading()) {
                // The header is brought into view before the refresh starts, since this refresh
                // happens without a pull.
                setContentOffset(-ListHeaderView::kHeight);
                startRefresh();
            }
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    stopMotion();
    setContentOffset(std::clamp(y, minOffset(), std::max(minOffset(), maxOffset())));
    scrollViewDidScroll();
}

void VideoListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rows are resized to the new width. The footer is placed again because its resting place
    // depends on the view's height.
    if (fullWidthRows_) {
        for (QWidget* row : rows()) {
            row->resize(width(), row->height());
        }
    }
    if (header_ != nullptr) {
        header_->resize(width(), ListHeaderView::kHeight);
    }
    placeContent();
    placeFooter();
}

}  // namespace vexa
