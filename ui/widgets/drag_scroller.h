// A QScroller (with overshoot) that follows a scroll area's left-button drags, the touches
// the widgets do not take included (they come as those), wherever they start on its viewport,
// over child widgets too: a press that does not move reaches the control under it, one that
// moves scrolls the area and the control lets go without a click.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QMouseEvent;
class QScroller;
class QWindow;

namespace vexa {

class DragScroller final : public QObject {
public:
    // A child of `area`; it follows the window's mouse while the area is shown.
    explicit DragScroller(QAbstractScrollArea& area);

    QScroller& scroller() const;
    // The press being followed (or the last one) moved the area.
    bool dragged() const { return dragged_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const QMouseEvent& mouse);

    QAbstractScrollArea& area_;
    QPointer<QWindow> window_;   // whose mouse events the scroller follows while shown
    bool following_ = false;     // a left-button press on the viewport is held
    bool dragged_ = false;       // that press became a drag
    QPointer<QWidget> pressed_;  // the widget under that press
    QElapsedTimer clock_;        // since that press, for the scroller's speeds
};

}  // namespace vexa
