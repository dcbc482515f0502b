// The application's window: a phone-shaped frame holding the navigation stack with its bar
// (background, title, back, and the two top-bar buttons), whose root is the tab container
// with its five screens, the highlight marker and the badge on my space. Screens are plain
// widgets pushed onto the stack; a player is presented over everything, in landscape.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace vexa {

struct TabScreen {
    QWidget* screen;      // owned by the window once added
    int tag;              // the tab's tag
    QString tabTitle;     // under the icon
    QString iconName;     // artwork name of the plain icon
    QString lightedIcon;  // artwork name of the icon inside the marker
};

class PhoneWindow final : public QWidget {
public:
    // The phone's screen in points; the window starts at this size times the display's
    // pixel ratio and can be resized.
    static constexpr int kPortraitWidth = 320;
    static constexpr int kPortraitHeight = 480;

    explicit PhoneWindow(std::vector<TabScreen> tabs);

    // Tab selection: `shouldSelect` runs before the switch (the clean-up), `didSelect` after.
    std::function<void(int position)> shouldSelect;
    std::function<void(int position)> didSelect;
    std::function<void()> uploadClicked;
    std::function<void()> searchClicked;
    std::function<void()> settingsClicked;
    // The window was minimised (true) or brought back (false).
    std::function<void(bool minimized)> minimizedChanged;
    // The user closed the window. When set, the window stays until the application quits:
    // a playing video is closed first, keeping its place.
    std::function<void()> closeRequested;

    void selectTab(int position);
    int selectedTab() const;
    QWidget* tabScreen(int position) const;
    int tabTag(int position) const;
    void setTabBadge(int position, const QString& text);  // "" removes it
    QString tabBadge(int position) const;

    void setNavigationTitle(const QString& title);
    // A screen on the stack or a tab screen changed its window title: the bar follows when
    // that screen is the one in sight.
    void screenTitleChanged(QWidget* screen);
    QString navigationTitle() const;
    // The right button shows settings on my space and search everywhere else.
    void setupTopbar(bool mySpace);

    // A pushed screen's own bar items: while the screen is in sight the navigation bar shows
    // the action on that side, a left one in place of the back button. The action's text is
    // the button's, its tool tip the button's accessible name; the screen owns the action.
    enum class BarSide { kLeft, kRight };
    static void setBarAction(QWidget* screen, BarSide side, QAction* action);
    // The bar's button for the in-sight screen's action on that side (hidden when it has none).
    QToolButton* screenBarButton(BarSide side) const;

    // The navigation stack above the tab container; popping deletes the screen.
    void pushScreen(QWidget* screen, const QString& title);
    void popScreen();
    QWidget* topScreen() const;

    // A full-window screen over everything (the waiting screen, a player), landscape when
    // asked; presenting another replaces it. Dismissing deletes it and brings back the
    // portrait window.
    void present(QWidget* screen, bool landscape);
    void dismissPresented();
    QWidget* presented() const { return presented_; }
    // The presented screen went and nothing replaced it.
    std::function<void()> presentedDismissed;

    // The presented screen, else the top of the navigation stack, else the chosen tab's.
    QWidget* screenInSight() const;
    // Another screen came in sight: a tab was chosen, a screen pushed or popped, one presented
    // or dismissed.
    std::function<void(QWidget* screen)> screenInSightChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildNavigationBar();
    void showSelectedMenu(int position);
    void placeBadge();
    void updateBarButtons();
    void tellScreenInSight();

    std::vector<TabScreen> tabs_;
    QStackedWidget* frame_;        // the navigation content, or the presented screen
    QWidget* content_;             // bar + navigation stack
    QStackedWidget* navigation_;   // [0] the tab container, then pushed screens
    std::vector<QString> titles_;  // the title of each navigation level
    QStackedWidget* tabPages_;
    QTabBar* tabBar_;
    QWidget* faces_;
    QLabel* marker_;
    QLabel* badge_;
    int badgePosition_ = 4;
    QLabel* title_;
    QToolButton* backButton_;
    QToolButton* uploadButton_;
    QToolButton* rightButton_;
    QToolButton* screenLeftButton_;
    QToolButton* screenRightButton_;
    bool mySpaceTopbar_ = false;
    QPointer<QWidget> presented_;
    QPointer<QWidget> inSight_;  // the screen last told in sight
    QSize portraitSize_;
};

}  // namespace vexa
