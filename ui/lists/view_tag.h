// Views carry an integer tag, as the list screens use them: positive for rows (video rows
// 500, the home focus header 1, comment rows 2), 0 or less for the list's own header (-1)
// and footer (-2), which clean-up never removes. A list's own tag says which list it is.
#pragma once

#include <QVariant>
#include <QWidget>

namespace vexa {

inline int viewTag(const QObject* view) {
    return view == nullptr ? 0 : view->property("viewTag").toInt();
}

inline void setViewTag(QObject* view, int tag) {
    view->setProperty("viewTag", tag);
}

}  // namespace vexa
