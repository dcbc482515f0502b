// A group of choice buttons as a screen reader meets it: each is a button that a press
// clicks, and the chosen one is announced as checked.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QButtonGroup>
#include <QTest>
#include <QWidget>

#include "tests/ui/qt_test_app.h"
#include "ui/widgets/choice_button.h"

namespace vexa {
namespace {

// Two ChoiceButtons share a QButtonGroup, with the first one chosen. Through the accessibility
// interfaces, each must report the button role and its text as the name, and only the chosen one
// may be checked. A press action on the second must emit idClicked, which the handler turns into a
// new choice.
TEST(ChoiceButtonAccessibility, TheChosenOneIsCheckedAndAPressClicksIt) {
    test::testApplication();
    // This runs before the interfaces are queried, so the queries use the choice-button
    // accessibility it installs.
    installChoiceButtonAccessibility();
    QWidget bar;
    QButtonGroup group;
    auto* today = new ChoiceButton("今日热播", &bar);
    auto* shared = new ChoiceButton("微博热传", &bar);
    shared->move(100, 0);
    group.addButton(today, 0);
    group.addButton(shared, 1);
    choose(group, 0);
    std::vector<int> clicked;
    // Clicks are recorded and then chosen by hand, as a screen would do; choose is what moves the
    // checked state.
    QObject::connect(&group, &QButtonGroup::idClicked, &bar, [&](int id) {
        clicked.push_back(id);
        choose(group, id);
    });
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(today);
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(shared);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->role(), QAccessible::Button) << "a button, not a check box";
    EXPECT_EQ(first->text(QAccessible::Name), "今日热播");
    EXPECT_TRUE(first->state().checked);
    EXPECT_FALSE(second->state().checked);
    ASSERT_NE(second->actionInterface(), nullptr);
    EXPECT_TRUE(second->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    // No toggle action is offered, so a reader cannot uncheck the chosen button.
    EXPECT_FALSE(second->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));

    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicked.empty(); }, 5000));
    EXPECT_EQ(clicked, std::vector<int>{1});
    EXPECT_TRUE(second->state().checked);
    EXPECT_FALSE(first->state().checked);
}

}  // namespace
}  // namespace vexa
