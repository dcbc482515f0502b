#include "ui/widgets/choice_button.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QStyle>

namespace vexa {
namespace {

// A choice as a screen reader meets it: a button pressed as any other, whose chosen state is
// the checked state readers announce.
class ChoiceButtonAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceButtonAccessible(ChoiceButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return choice()->text();
        }
        return QAccessibleWidget::text(which);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = choice()->isChosen();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Clicked after the reader's request is answered, as Qt's own buttons are: what the
        // click opens may run an event loop of its own.
        if (action == pressAction()) {
            if (choice()->isEnabled()) {
                choice()->animateClick();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ChoiceButton* choice() const { return static_cast<ChoiceButton*>(widget()); }
};

// Asked with the name of each class of an object from its own up, so a choice button is
// answered here before Qt's factory answers for QPushButton.
QAccessibleInterface* choiceButtonInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(ChoiceButton::staticMetaObject.className())) {
        return nullptr;
    }
    return new ChoiceButtonAccessible(static_cast<ChoiceButton*>(object));
}

}  // namespace

void installChoiceButtonAccessibility() {
    QAccessible::removeFactory(choiceButtonInterface);
    QAccessible::installFactory(choiceButtonInterface);
}

ChoiceButton::ChoiceButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setProperty("chosen", false);
}

void ChoiceButton::setChosen(bool chosen) {
    if (chosen == chosen_) {
        return;
    }
    chosen_ = chosen;
    setProperty("chosen", chosen);
    setAccessibleDescription(chosen ? "已选" : "");
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    // A style sheet reads dynamic properties when it polishes the widget.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void choose(QButtonGroup& group, int id) {
    for (QAbstractButton* button : group.buttons()) {
        if (auto* choice = dynamic_cast<ChoiceButton*>(button)) {
            choice->setChosen(group.id(button) == id);
        }
    }
}

int chosenId(const QButtonGroup& group) {
    for (QAbstractButton* button : group.buttons()) {
        if (auto* choice = dynamic_cast<ChoiceButton*>(button); choice && choice->isChosen()) {
            return group.id(button);
        }
    }
    return -1;
}

}  // namespace vexa
