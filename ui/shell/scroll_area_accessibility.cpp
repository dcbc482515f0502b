#include "ui/shell/scroll_area_accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace vexa {
namespace {

// Asked for each class of an object from its own up to QObject, before Qt's own factories;
// the scroll areas' subclasses with accessibles of their own (text edits, item views) are
// answered by Qt under their own names before their base class comes up.
QAccessibleInterface* scrollAreaInterface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("QScrollArea") ||
        className == QLatin1String("QAbstractScrollArea")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Client);
    }
    return nullptr;
}

}  // namespace

void installScrollAreaAccessibility() {
    QAccessible::removeFactory(scrollAreaInterface);
    QAccessible::installFactory(scrollAreaInterface);
}

}  // namespace vexa
