// The detail screens stack their parts as the phone's screens did: every shown child of a
// view below the one before it, with a margin between, and the view as tall as the stack.
#pragma once

#include <QWidget>

namespace vexa {

// Moves each shown child widget of `view` to x unchanged, y = the running height (starting
// at `margin`, growing by the child's height and `margin`), and makes `view` that high plus
// `bottomMargin`. A hidden view is left alone. Answers the new height.
inline int relayoutSubViews(QWidget* view, int margin, int bottomMargin) {
    if (view->isHidden()) {
        return view->height();
    }
    int y = margin;
    for (QObject* object : view->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isHidden() || child->isWindow()) {
            continue;
        }
        child->move(child->x(), y);
        y += child->height() + margin;
    }
    view->resize(view->width(), y + bottomMargin);
    return view->height();
}

}  // namespace vexa
