#include "ui/widgets/choice_button.h"

#include <QButtonGroup>
#include <QStyle>

namespace vexa {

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
