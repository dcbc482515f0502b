#include "ui/browse/clear_view.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace vexa {

void ClearView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ClearView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (action) {
        action();
    }
}

void ClearView::wheelEvent(QWheelEvent* event) {
    // Scrolling what lies behind closes the panel, as a touch would.
    event->accept();
    if (action) {
        action();
    }
}

}  // namespace vexa
