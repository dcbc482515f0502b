/*
 * A borderless scroll area whose bars are hidden; it is moved sideways by dragging on the viewport
 * or on any child of the buttons container, or by the wheel. The viewport and each such child
 * share one event filter, so a press, the moves and the release follow one path whichever widget
 * is under the finger. A drag starts once the finger has gone the platform's drag distance. From
 * then on the moves and the release are swallowed, and the touched widget gets a release outside
 * itself, so it drops its press without clicking.
 */
#include "ui/browse/catalogue_strip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace vexa {

CatalogueStrip::CatalogueStrip(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet("QScrollArea, QWidget { background: transparent; }");
    viewport()->installEventFilter(this);
}

void CatalogueStrip::setButtons(QWidget* buttons) {
    setWidget(buttons);
    for (QWidget* child : buttons->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool CatalogueStrip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press arms dragging; any other button clears it, so later moves pass
            // through untouched.
            pressed_ = mouse->button() == Qt::LeftButton;
            dragging_ = false;
            // Global coordinates, because the events come from different widgets with different
            // local origins, and the content moves under the finger while it scrolls.
            pressX_ = static_cast<int>(mouse->globalPosition().x());
            pressValue_ = horizontalScrollBar()->value();
            break;
        }
        case QEvent::MouseMove: {
            if (!pressed_) {
                break;
            }
            const int moved =
                static_cast<int>(static_cast<QMouseEvent*>(event)->globalPosition().x()) - pressX_;
            // Below the threshold a move still goes to the button, so a slightly shaky tap stays a
            // click.
            if (!dragging_ && std::abs(moved) >= QApplication::startDragDistance()) {
                dragging_ = true;
            }
            if (dragging_) {
                // A finger 40 px to the right of where it pressed, with the value 200 at the
                // press, gives 160; QScrollBar clamps to its range.
                horizontalScrollBar()->setValue(pressValue_ - moved);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            if (dragging_) {
                dragging_ = false;
                // The button under the finger saw its press; it must not see a click.
                if (auto* widget = qobject_cast<QWidget*>(watched); widget != viewport()) {
                    // The watched widget is told the pointer has left it.
                    widget->setAttribute(Qt::WA_UnderMouse, false);
                    // The point (-1, -1) lies outside any widget's rectangle, so a button ends its
                    // pressed state without taking this as a click.
                    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-1, -1),
                                        QPointF(-1, -1), Qt::LeftButton, Qt::NoButton,
                                        Qt::NoModifier);
                    QApplication::sendEvent(widget, &outside);
                }
                return true;
            }
            break;
        default:
            break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void CatalogueStrip::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A plain vertical wheel also scrolls sideways: one notch down (y = -120) raises the value by
    // 60.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}

}  // namespace vexa
