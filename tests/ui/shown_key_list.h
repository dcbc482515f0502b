// The key list (? or F1) as a test finds it over a screen: the panel and the texts it shows.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace vexa::test {

struct ShownKeyList {
    QWidget* panel = nullptr;  // null when no key list is shown
    QStringList texts;
};

inline ShownKeyList shownKeyList(QWidget& screen) {
    ShownKeyList shown;
    for (QWidget* child : screen.findChildren<QWidget*>()) {
        if (child->accessibleName() == "按键列表" && child->isVisible()) {
            shown.panel = child;
        }
    }
    if (shown.panel != nullptr) {
        for (QLabel* label : shown.panel->findChildren<QLabel*>()) {
            shown.texts << label->text();
        }
    }
    return shown;
}

}  // namespace vexa::test
