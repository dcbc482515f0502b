#include "ui/widgets/drag_scroller.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QWindow>

namespace vexa {

DragScroller::DragScroller(QAbstractScrollArea& area) : QObject(&area), area_(area) {
    // The scroller is fed the window's left-button presses and moves rather than through a
    // gesture: a gesture recognizer that never saw a gesture is never freed once its
    // scroller goes.
    QScroller* scroller = QScroller::scroller(area.viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOn);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOff);
    // A pull past an end moves the content half as far as the finger.
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    // A press that has not moved yet reaches the control under it at once.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    scroller->setScrollerProperties(properties);
    area.installEventFilter(this);
}

QScroller& DragScroller::scroller() const {
    return *QScroller::scroller(area_.viewport());
}

bool DragScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &area_) {
        if (event->type() == QEvent::Show) {
            window_ = area_.window()->windowHandle();
            if (window_ != nullptr) {
                window_->installEventFilter(this);
            }
        } else if (event->type() == QEvent::Hide) {
            if (window_ != nullptr) {
                window_->removeEventFilter(this);
            }
            following_ = false;
            scroller().stop();
        }
    } else if (watched == window_ &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                event->type() == QEvent::MouseButtonRelease)) {
        follow(*static_cast<QMouseEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

void DragScroller::follow(const QMouseEvent& mouse) {
    QScroller* scroller = QScroller::scroller(area_.viewport());
    QWidget* viewport = area_.viewport();
    const QPointF at = viewport->mapFromGlobal(mouse.globalPosition());
    if (mouse.type() == QEvent::MouseButtonPress) {
        if (mouse.button() != Qt::LeftButton || !viewport->isVisible() ||
            !viewport->rect().contains(at.toPoint())) {
            return;
        }
        clock_.start();
        pressed_ = viewport->childAt(at.toPoint());
        following_ = true;
        dragged_ = false;
        scroller->handleInput(QScroller::InputPress, at, 0);
        return;
    }
    if (!following_) {
        return;
    }
    if (mouse.type() == QEvent::MouseMove) {
        const bool wasDragging = scroller->state() == QScroller::Dragging;
        scroller->handleInput(QScroller::InputMove, at, clock_.elapsed());
        if (!wasDragging && scroller->state() == QScroller::Dragging) {
            dragged_ = true;
            if (pressed_ != nullptr) {
                // The press became a drag: the control under it lets go without a click.
                QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1e6, -1e6),
                                 QPointF(-1e6, -1e6), Qt::LeftButton, Qt::NoButton,
                                 mouse.modifiers());
                QCoreApplication::sendEvent(pressed_, &away);
            }
        }
        return;
    }
    if (mouse.button() == Qt::LeftButton) {
        following_ = false;
        pressed_ = nullptr;
        scroller->handleInput(QScroller::InputRelease, at, clock_.elapsed());
    }
}

}  // namespace vexa
