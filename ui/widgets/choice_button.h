// A button that is one choice of several (a tab, a segment, a filter value, an episode range):
// it shows whether it is the chosen one, yet it is no check box. A checkable button's only
// accessible action is Toggle, which checks it and never clicks it, so a screen reader's user
// could not choose with it; this one is pressed as every button is, and a press clicks it,
// while readers are told the chosen one as checked.
// Style sheets tell the chosen one by its property: QPushButton[chosen="true"].
#pragma once

#include <QPushButton>

class QButtonGroup;

namespace vexa {

class ChoiceButton final : public QPushButton {
    Q_OBJECT  // a class name of its own, by which its accessible side is found

        public : explicit ChoiceButton(const QString& text, QWidget* parent = nullptr);

    bool isChosen() const { return chosen_; }
    void setChosen(bool chosen);

private:
    bool chosen_ = false;
};

// Makes the button `id` of the group the chosen one and every other not. The group's buttons
// are choice buttons; its idClicked tells what the user chose.
void choose(QButtonGroup& group, int id);
// The id of the group's chosen button, -1 for none.
int chosenId(const QButtonGroup& group);

// Gives choice buttons their accessible side. Once per process, after the QApplication is
// made; again changes nothing.
void installChoiceButtonAccessibility();

}  // namespace vexa
