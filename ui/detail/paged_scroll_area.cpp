/*
 * Implements the page scroller. It is resizable and frameless, scrolls vertically only, and has a
 * DragScroller attached. When the page is pulled or wheeled past its end, its footer switches to
 * loading and showMore is called kPullDelayMs later. setFooterShown and footerAtRest use footer_
 * without checking it, so setFooter has to come before them.
 */
#include "ui/detail/paged_scroll_area.h"

#include <QScrollBar>
#include <QScrollEvent>
#include <QTimer>
#include <QWheelEvent>

#include "ui/lists/list_header_view.h"
#include "ui/widgets/drag_scroller.h"

namespace vexa {
PagedScrollArea::PagedScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new DragScroller(*this);
}

void PagedScrollArea::setFooter(ListHeaderView* footer) {
    footer_ = footer;
    // A new footer starts hidden.
    setFooterShown(false);
}

void PagedScrollArea::setFooterShown(bool shown) {
    footer_->setVisible(shown);
    footerAtRest();
}

void PagedScrollArea::footerAtRest() {
    footer_->setView(ListHeaderView::kArmed, kMoreAtRest);
}

bool PagedScrollArea::isLoading() const {
    return footer_ != nullptr && footer_->state() == ListHeaderView::kLoading;
}

bool PagedScrollArea::event(QEvent* event) {
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::Scroll) {
        const auto* scroll = static_cast<QScrollEvent*>(event);
        // A vertical overshoot past the end is handed on as points beyond it. pulledPastEnd
        // ignores small amounts.
        pulledPastEnd(static_cast<int>(scroll->overshootDistance().y()));
    }
    return handled;
}

void PagedScrollArea::wheelEvent(QWheelEvent* event) {
    // Measured before the base class scrolls, so a roll that only reaches the end does not count
    // as going past it.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    QScrollArea::wheelEvent(event);
    if (atEnd && event->angleDelta().y() < 0) {
        // A negative y is a roll toward the end. kHeight + 1 is more than the half-height
        // threshold, so one such roll at the end is enough to ask for more.
        pulledPastEnd(ListHeaderView::kHeight + 1);
    }
}

void PagedScrollArea::pulledPastEnd(int beyond) {
    // Against the resistance a finger that pulled the footer's height past the end moved
    // the page half of it.
    if (footer_ == nullptr || footer_->isHidden() || isLoading() ||
        beyond <= ListHeaderView::kHeight / 2) {
        return;
    }
    // While the footer is loading, isLoading blocks further pulls. This lasts until footerAtRest
    // puts the footer back.
    footer_->setView(ListHeaderView::kLoading, kLoadingMore);
    QTimer::singleShot(kPullDelayMs, this, [this] {
        if (showMore) {
            showMore();
        }
    });
}

}  // namespace vexa
