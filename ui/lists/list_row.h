// A row the list can tap, hold and highlight. The list, not the row, follows the mouse or
// the finger: a press that moves becomes a scroll, one that stays becomes a tap or, after a
// second, a long press. Controls inside a row (buttons) take their own presses.
#pragma once

#include <QWidget>

namespace vexa {

class ListRow : public QWidget {
public:
    using QWidget::QWidget;

    virtual void tapped() {}
    virtual void longPressed() {}
    // Touch feedback: down while the press lasts.
    virtual void setPressed(bool) {}
};

}  // namespace vexa
