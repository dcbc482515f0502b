#include "ui/detail/paged_scroll_area.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "ui/lists/list_header_view.h"

namespace vexa {
namespace {

const char* const kMoreAtRest = "上拉显示更多";
const char* const kLoadingMore = "正在显示更多";

}  // namespace

PagedScrollArea::PagedScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroller is fed the window's left-button presses and moves (a touch the widgets
    // do not take comes as those) rather than through a gesture: a gesture recognizer that
    // never saw a gesture is never freed once its scroller goes.
    QScroller* scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOn);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOff);
    // The pull past the end moves the page half as far as the finger.
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    // A press that has not moved yet reaches the button under it at once.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    scroller->setScrollerProperties(properties);
}

void PagedScrollArea::setFooter(ListHeaderView* footer) {
    footer_ = footer;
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

void PagedScrollArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    window_ = window()->windowHandle();
    if (window_ != nullptr) {
        window_->installEventFilter(this);
    }
}

void PagedScrollArea::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
    QScroller::scroller(viewport())->stop();
}

bool PagedScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease)) {
        follow(*static_cast<QMouseEvent*>(event));
    }
    return QScrollArea::eventFilter(watched, event);
}

void PagedScrollArea::follow(const QMouseEvent& mouse) {
    QScroller* scroller = QScroller::scroller(viewport());
    const QPointF at = viewport()->mapFromGlobal(mouse.globalPosition());
    if (mouse.type() == QEvent::MouseButtonPress) {
        if (mouse.button() != Qt::LeftButton || !viewport()->rect().contains(at.toPoint())) {
            return;
        }
        clock_.start();
        pressed_ = viewport()->childAt(at.toPoint());
        following_ = true;
        scroller->handleInput(QScroller::InputPress, at, 0);
        return;
    }
    if (!following_) {
        return;
    }
    if (mouse.type() == QEvent::MouseMove) {
        const bool wasDragging = scroller->state() == QScroller::Dragging;
        scroller->handleInput(QScroller::InputMove, at, clock_.elapsed());
        if (!wasDragging && scroller->state() == QScroller::Dragging && pressed_ != nullptr) {
            // The press became a drag: the button under it lets go without a click.
            QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1e6, -1e6), QPointF(-1e6, -1e6),
                             Qt::LeftButton, Qt::NoButton, mouse.modifiers());
            QCoreApplication::sendEvent(pressed_, &away);
        }
        return;
    }
    if (mouse.button() == Qt::LeftButton) {
        following_ = false;
        pressed_ = nullptr;
        scroller->handleInput(QScroller::InputRelease, at, clock_.elapsed());
    }
}

bool PagedScrollArea::event(QEvent* event) {
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::Scroll) {
        const auto* scroll = static_cast<QScrollEvent*>(event);
        pulledPastEnd(static_cast<int>(scroll->overshootDistance().y()));
    }
    return handled;
}

void PagedScrollArea::wheelEvent(QWheelEvent* event) {
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    QScrollArea::wheelEvent(event);
    if (atEnd && event->angleDelta().y() < 0) {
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
    footer_->setView(ListHeaderView::kLoading, kLoadingMore);
    QTimer::singleShot(kPullDelayMs, this, [this] {
        if (showMore) {
            showMore();
        }
    });
}

}  // namespace vexa
