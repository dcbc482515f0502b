// A scroll area as the accessibility bridge drives it for a screen reader: the children
// counted in one request, each asked for by its number in the next, while the page under
// it gets shorter and its scroll bar hides in between.
#include "ui/shell/scroll_area_accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/qt_test_app.h"

namespace vexa {
namespace {

TEST(ScrollAreaAccessibility, ChildrenCountedBeforeTheScrollBarHidesStillAnswer) {
    test::testApplication();
    installScrollAreaAccessibility();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    page->setMinimumHeight(2000);
    area.setWidget(page);
    area.resize(200, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(reader, nullptr);
    const int counted = reader->childCount();
    page->setMinimumHeight(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.verticalScrollBar()->isVisible(); }, 5000));

    bool pageReached = false;
    for (int index = 0; index < counted; ++index) {
        QAccessibleInterface* child = reader->child(index);
        ASSERT_NE(child, nullptr) << "child " << index << " of " << counted;
        ASSERT_TRUE(child->isValid());
        pageReached = pageReached || child->object() == area.viewport();
    }
    EXPECT_TRUE(pageReached) << "the content stays reachable through the viewport";
    EXPECT_EQ(reader->child(reader->childCount()), nullptr);
    EXPECT_EQ(reader->child(-1), nullptr);
}

}  // namespace
}  // namespace vexa
