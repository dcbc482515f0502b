/*
 * A phone-shaped main window: a navigation bar on top, then a stack of navigation levels whose
 * first level holds the tab screens over a bottom tab bar, all inside a frame that can present one
 * more screen over everything, optionally turned to landscape. The tab bar keeps the tabs'
 * behaviour, while separate widgets paint each tab's icon and title, the highlight on the selected
 * tab and a single badge, all placed from the bar's tab rectangles whenever it resizes. Screens
 * put actions on the bar through a property, and these show only while that screen is pushed.
 * `titles_` keeps one title per navigation level. Every change of level, tab or presented screen
 * ends in `tellScreenInSight`, which reports a screen only when it differs from the last one
 * reported.
 */
#include "ui/shell/phone_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/outside_input.h"
#include "ui/widgets/key_list_panel.h"

// The artwork lives in a static library, whose resources are not registered by themselves.
static void registerArtwork() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper sits at file scope. The
    // constructor calls it before its first artwork lookup.
    Q_INIT_RESOURCE(artwork);
}

namespace vexa {
namespace {

constexpr int kBarHeight = 44;
constexpr int kTabBarHeight = 52;

// Every icon comes from the ":/images/" prefix of the registered artwork resource.
QIcon artwork(const QString& name) {
    return QIcon(":/images/" + name);
}

// The navigation bar draws its background image stretched over its bounds.
class NavigationBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Stretched to the bar's width: the window can be wider than a phone.
        painter.drawPixmap(rect(), artwork("bg_top").pixmap(QSize(320, 44)));
    }
};

// Fixed at 50x31 and given no focus policy, so Tab moves only between the screen's own controls.
// `name` serves both screen readers and the tooltip.
QToolButton* barButton(QWidget* parent, const QString& image, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setIcon(artwork(image));
    button->setIconSize(QSize(50, 31));
    button->setFixedSize(50, 31);
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Which side of the bar a screen's action goes to, kept on the action.
constexpr const char* kBarSideProperty = "vexaBarSide";

// Returns the first action in the screen's action list that is marked for `side`. A null screen,
// or no marked action, gives null, and the caller then hides that bar button.
QAction* barActionOf(const QWidget* screen, PhoneWindow::BarSide side) {
    if (screen == nullptr) {
        return nullptr;
    }
    for (QAction* action : screen->actions()) {
        const QVariant placed = action->property(kBarSideProperty);
        if (placed.isValid() && placed.toInt() == static_cast<int>(side)) {
            return action;
        }
    }
    return nullptr;
}

// A bar button that shows a screen's action: its text, its state, its press.
QToolButton* makeScreenBarButton(QWidget* parent) {
    // Starts hidden. Only `showBarAction` shows it, once a screen's action is given to it.
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(50, 31);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        "QToolButton { color: white; background: #3a78c9; border: none; border-radius: 4px;"
        " font-size: 14px; padding: 0 8px; }"
        "QToolButton:pressed { background: #2d5f9f; }"
        "QToolButton:disabled { color: #b0b0b0; background: #5a5e66; }");
    button->hide();
    return button;
}

// Nothing is done when the button already shows this action in the right visibility. Otherwise the
// old action is taken off first, because setDefaultAction also adds the action to the button, and
// popped screens' actions would otherwise pile up on it. A null action hides the button.
void showBarAction(QToolButton* button, QAction* action) {
    if (button->defaultAction() == action && (action != nullptr) == button->isVisible()) {
        return;
    }
    if (QAction* old = button->defaultAction(); old != nullptr && old != action) {
        button->removeAction(old);
    }
    button->setDefaultAction(action);
    if (action != nullptr) {
        button->setAccessibleName(action->toolTip());
    }
    button->setVisible(action != nullptr);
}

// The highlight laid over the selected tab: its lighted icon and its title on a blue tile.
class TabMarker final : public QLabel {
public:
    using QLabel::QLabel;
    void setTab(const QIcon& icon, const QString& title) {
        icon_ = icon;
        title_ = title;
        update();
    }

protected:
    // Draws a blue rounded tile, a 26 px icon centred 5 px from the top, and the title in a 15 px
    // row 2 px above the bottom. For example, a 58 px wide marker puts the icon at x = 16.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor("#2b7de0"));
        painter.drawRoundedRect(rect(), 8, 8);
        const QPixmap pixmap = icon_.pixmap(QSize(26, 26), devicePixelRatioF());
        painter.drawPixmap((width() - 26) / 2, 5, 26, 26, pixmap);
        painter.setPen(Qt::white);
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.drawText(QRect(0, height() - 17, width(), 15), Qt::AlignCenter, title_);
    }

private:
    QIcon icon_;
    QString title_;
};

// Five equal tabs across the whole width, however wide the window is.
class EvenTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;
    std::function<void()> resized;

protected:
    // Each tab gets an equal share of the bar's width, with at least 40 px. The count is clamped
    // to 1 so an empty bar does not divide by zero. For example, 320 px over 5 tabs gives 64 px
    // each; a 160 px bar would give 32, raised to 40.
    QSize tabSizeHint(int index) const override {
        const int tabs = std::max(count(), 1);
        return QSize(std::max(width() / tabs, 40), QTabBar::tabSizeHint(index).height());
    }
    // The minimum equals the hint, so the bar never squeezes a tab below its even share.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    // The callback runs after the base resize, so `tabRect` already reports the new geometry.
    void resizeEvent(QResizeEvent* event) override {
        QTabBar::resizeEvent(event);
        if (resized) {
            resized();
        }
    }
};

// Each tab as the phone draws it, its icon above its title. The tab bar underneath keeps
// the tabs themselves (clicks, keys and their names for screen readers) with its own text
// made invisible.
class TabFaces final : public QWidget {
public:
    TabFaces(QTabBar* bar, std::vector<std::pair<QIcon, QString>> faces)
        : QWidget(bar), bar_(bar), faces_(std::move(faces)) {
        // Clicks pass through the faces to the tab bar underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Reads each tab's rectangle at paint time, so the faces follow the bar's layout. The icon is
    // centred (centre x − 13 for 26 px), and the title sits in a 15 px row that starts 18 px above
    // the tab's bottom edge.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.setPen(QColor("#a0a0a0"));
        for (int index = 0; index < static_cast<int>(faces_.size()); ++index) {
            const QRect tab = bar_->tabRect(index);
            const auto& [icon, title] = faces_[static_cast<size_t>(index)];
            painter.drawPixmap(tab.center().x() - 13, tab.top() + 7, 26, 26,
                               icon.pixmap(QSize(26, 26), devicePixelRatioF()));
            painter.drawText(QRect(tab.left(), tab.bottom() - 18, tab.width(), 15), Qt::AlignCenter,
                             title);
        }
    }

private:
    QTabBar* bar_;
    std::vector<std::pair<QIcon, QString>> faces_;
};

}  // namespace

// The artwork is registered before the first `artwork` call below. `frame_` holds `content_` and,
// later, any presented screen. Level 0 of `navigation_` is the tab container.
PhoneWindow::PhoneWindow(std::vector<TabScreen> tabs) : tabs_(std::move(tabs)) {
    registerArtwork();
    setWindowTitle("Vexa视频");
    setWindowIcon(artwork("vexavideo"));
    setAccessibleName("Vexa视频");
    setMinimumSize(240, 360);

    frame_ = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);

    content_ = new QWidget(frame_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildNavigationBar());
    navigation_ = new QStackedWidget(content_);
    layout->addWidget(navigation_, 1);
    frame_->addWidget(content_);

    auto* tabContainer = new QWidget(navigation_);
    auto* tabLayout = new QVBoxLayout(tabContainer);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    tabPages_ = new QStackedWidget(tabContainer);
    auto* evenTabs = new EvenTabBar(tabContainer);
    tabBar_ = evenTabs;
    tabBar_->setAccessibleName("标签栏");
    tabBar_->setExpanding(true);
    tabBar_->setUsesScrollButtons(false);
    tabBar_->setDrawBase(false);
    tabBar_->setFixedHeight(kTabBarHeight);
    tabBar_->setIconSize(QSize(26, 26));
    tabBar_->setStyleSheet(
        "QTabBar { background: #202226; }"
        "QTabBar::tab { color: transparent; background: transparent; border: none;"
        " height: 48px; }");
    std::vector<std::pair<QIcon, QString>> faces;
    // The page index, the tab index and the face index stay equal. Each tab's tag is kept as its
    // tab data.
    for (const TabScreen& tab : tabs_) {
        tabPages_->addWidget(tab.screen);
        faces.emplace_back(artwork(tab.iconName), tab.tabTitle);
        const int index = tabBar_->addTab(tab.tabTitle);
        tabBar_->setTabData(index, tab.tag);
        tabBar_->setTabToolTip(index, tab.tabTitle);
    }
    tabLayout->addWidget(tabPages_, 1);
    tabLayout->addWidget(tabBar_);
    navigation_->addWidget(tabContainer);
    // Level 0's title starts empty. It fills in through `screenTitleChanged` or
    // `setNavigationTitle`.
    titles_.push_back({});

    faces_ = new TabFaces(tabBar_, std::move(faces));
    // The tabs get their widths only when the bar has its own.
    evenTabs->resized = [this] {
        faces_->setGeometry(tabBar_->rect());
        // The marker and the badge are positioned from `tabRect`, so they must be placed again
        // after every resize of the bar.
        showSelectedMenu(tabBar_->currentIndex());
        placeBadge();
    };
    // Created after the faces so it stacks above them, and `showSelectedMenu` raises it again
    // anyway.
    marker_ = new TabMarker(tabBar_);
    marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new QLabel(tabBar_);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setAccessibleDescription("badge");
    badge_->setStyleSheet(
        "QLabel { background: #e0312b; color: white; border-radius: 9px; font-size: 11px;"
        " font-weight: bold; padding: 0px 5px; }");
    // Stays hidden until `setTabBadge` is given non-empty text.
    badge_->hide();

    // The switch comes with the click: the clean-up runs first, as on the phone.
    QObject::connect(tabBar_, &QTabBar::tabBarClicked, this, [this](int position) {
        // tabBarClicked arrives before currentChanged, so `shouldSelect` runs while the old tab is
        // still current. A click beside the tabs gives −1, and a click on the current tab changes
        // nothing, so both are skipped.
        if (position >= 0 && position != tabBar_->currentIndex() && shouldSelect) {
            shouldSelect(position);
        }
    });
    QObject::connect(tabBar_, &QTabBar::currentChanged, this, [this](int position) {
        // The bar reports −1 when it has no current tab, and there is then no page to show.
        if (position < 0) {
            return;
        }
        tabPages_->setCurrentIndex(position);
        showSelectedMenu(position);
        if (didSelect) {
            didSelect(position);
        }
        tellScreenInSight();
    });

    // The portrait size is scaled by the screen's pixel ratio; at ratio 2 both sides double. It is
    // remembered so `dismissPresented` can return to it.
    const qreal ratio = screen() != nullptr ? screen()->devicePixelRatio() : 1.0;
    portraitSize_ = QSize(qRound(kPortraitWidth * ratio), qRound(kPortraitHeight * ratio));
    resize(portraitSize_);
    // This places the marker before the bar has a width; its real geometry comes with the first
    // resize callback.
    showSelectedMenu(0);
}

// Buttons are laid out left to right as back, the screen's left action, upload, the stretching
// title, search or settings, and the screen's right action. Back starts hidden because the window
// opens at level 0.
QWidget* PhoneWindow::buildNavigationBar() {
    auto* bar = new NavigationBar(content_);
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 0, 6, 0);
    backButton_ = barButton(bar, "back_button", "返回");
    uploadButton_ = barButton(bar, "upload_button", "上传");
    rightButton_ = barButton(bar, "search_button", "搜索");
    screenLeftButton_ = makeScreenBarButton(bar);
    screenRightButton_ = makeScreenBarButton(bar);
    title_ = new QLabel(bar);
    title_->setAlignment(Qt::AlignCenter);
    title_->setAccessibleDescription("navigation title");
    title_->setStyleSheet("QLabel { color: white; font-size: 17px; font-weight: bold; }");
    row->addWidget(backButton_);
    row->addWidget(screenLeftButton_);
    row->addWidget(uploadButton_);
    row->addWidget(title_, 1);
    row->addWidget(rightButton_);
    row->addWidget(screenRightButton_);
    backButton_->hide();
    QObject::connect(backButton_, &QToolButton::clicked, this, [this] { popScreen(); });
    QObject::connect(uploadButton_, &QToolButton::clicked, this, [this] {
        if (uploadClicked) {
            uploadClicked();
        }
    });
    QObject::connect(rightButton_, &QToolButton::clicked, this, [this] {
        // The callback is picked at click time, so a later `setupTopbar` takes effect without
        // reconnecting.
        const auto& action = mySpaceTopbar_ ? settingsClicked : searchClicked;
        if (action) {
            action();
        }
    });
    return bar;
}

// An index out of range is ignored. Choosing the current tab again repeats `didSelect` and the
// in-sight notice without calling `shouldSelect`. A new tab gets `shouldSelect` here, and the
// currentChanged handler then does the rest.
void PhoneWindow::selectTab(int position) {
    if (position < 0 || position >= tabBar_->count()) {
        return;
    }
    if (position == tabBar_->currentIndex()) {
        showSelectedMenu(position);
        if (didSelect) {
            didSelect(position);
        }
        // The first choice of all brings the first screen in sight.
        tellScreenInSight();
        return;
    }
    if (shouldSelect) {
        shouldSelect(position);
    }
    tabBar_->setCurrentIndex(position);
}

int PhoneWindow::selectedTab() const {
    return tabBar_->currentIndex();
}

QWidget* PhoneWindow::tabScreen(int position) const {
    return position >= 0 && position < static_cast<int>(tabs_.size()) ? tabs_[position].screen
                                                                      : nullptr;
}

// A position without a tab gives an invalid QVariant, so the result is 0.
int PhoneWindow::tabTag(int position) const {
    return tabBar_->tabData(position).toInt();
}

// There is only one badge: setting it on another tab moves it there, and empty text hides it.
// `position` must name an existing tab, because `tabs_` is indexed without a check.
void PhoneWindow::setTabBadge(int position, const QString& text) {
    badgePosition_ = position;
    badge_->setText(text);
    badge_->setVisible(!text.isEmpty());
    // The badge is drawn over the tab; the tab itself carries it for screen readers.
    const TabScreen& tab = tabs_[static_cast<size_t>(position)];
    tabBar_->setAccessibleTabName(position,
                                  text.isEmpty() ? tab.tabTitle : tab.tabTitle + " " + text);
    placeBadge();
}

QString PhoneWindow::tabBadge(int position) const {
    // The text is returned only for the badge's own tab, and only while the badge is shown.
    return position == badgePosition_ && !badge_->isHidden() ? badge_->text() : QString();
}

void PhoneWindow::setNavigationTitle(const QString& title) {
    // Overwrites the top level's title, which is the one on show.
    titles_.back() = title;
    setPlainText(title_, title);
}

// A pushed screen (level above 0) stores its title at its own level. For a tab screen, only the
// current tab may replace level 0's title. Any other screen is ignored. The bar always shows the
// top level, so a change at a lower level is seen only after popping back to it.
void PhoneWindow::screenTitleChanged(QWidget* screen) {
    const int level = navigation_->indexOf(screen);
    if (level > 0) {
        titles_[level] = screen->windowTitle();
    } else if (screen == tabPages_->currentWidget()) {
        titles_.front() = screen->windowTitle();
    } else {
        return;
    }
    setPlainText(title_, titles_.back());
}

QString PhoneWindow::navigationTitle() const {
    return title_->text();
}

void PhoneWindow::setupTopbar(bool mySpace) {
    // Remembered so the right button's click goes to `settingsClicked` instead of `searchClicked`.
    mySpaceTopbar_ = mySpace;
    const QString name = mySpace ? "设置" : "搜索";
    rightButton_->setIcon(artwork(mySpace ? "setting_new2" : "search_button"));
    rightButton_->setAccessibleName(name);
    rightButton_->setToolTip(name);
}

void PhoneWindow::setBarAction(QWidget* screen, BarSide side, QAction* action) {
    // The side is stored on the action itself; `barActionOf` finds it there when the screen
    // becomes the top pushed level.
    action->setProperty(kBarSideProperty, static_cast<int>(side));
    screen->addAction(action);
}

QToolButton* PhoneWindow::screenBarButton(BarSide side) const {
    return side == BarSide::kLeft ? screenLeftButton_ : screenRightButton_;
}

// The screen becomes a new level, and its title is pushed alongside it so the two stacks stay the
// same depth.
void PhoneWindow::pushScreen(QWidget* screen, const QString& title) {
    navigation_->addWidget(screen);
    navigation_->setCurrentWidget(screen);
    titles_.push_back(title);
    setPlainText(title_, title);
    updateBarButtons();
    tellScreenInSight();
}

void PhoneWindow::popScreen() {
    // Level 0, the tab container, is never popped.
    if (navigation_->count() <= 1) {
        return;
    }
    QWidget* top = navigation_->widget(navigation_->count() - 1);
    navigation_->removeWidget(top);
    // deleteLater lets a screen pop itself from one of its own handlers and still return safely.
    top->deleteLater();
    titles_.pop_back();
    navigation_->setCurrentIndex(navigation_->count() - 1);
    setPlainText(title_, titles_.back());
    updateBarButtons();
    tellScreenInSight();
}

QWidget* PhoneWindow::topScreen() const {
    // Above level 0 the pushed screen is the top one; at level 0 it is the current tab's screen.
    return navigation_->count() > 1 ? navigation_->currentWidget() : tabPages_->currentWidget();
}

QWidget* PhoneWindow::screenInSight() const {
    // A presented screen covers everything under it.
    return presented_ != nullptr ? presented_.data() : topScreen();
}

void PhoneWindow::tellScreenInSight() {
    QWidget* now = screenInSight();
    // Screens are compared by pointer, so repeated calls for the same screen notify only once.
    if (now == inSight_) {
        return;
    }
    inSight_ = now;
    if (screenInSightChanged) {
        screenInSightChanged(now);
    }
}

// Screen actions are shown only for a pushed screen. A left action takes the back button's place.
// Upload and search or settings appear only at tab level.
void PhoneWindow::updateBarButtons() {
    const bool pushed = navigation_->count() > 1;
    QWidget* screen = pushed ? navigation_->currentWidget() : nullptr;
    QAction* left = barActionOf(screen, BarSide::kLeft);
    showBarAction(screenLeftButton_, left);
    showBarAction(screenRightButton_, barActionOf(screen, BarSide::kRight));
    backButton_->setVisible(pushed && left == nullptr);
    uploadButton_->setVisible(!pushed);
    rightButton_->setVisible(!pushed);
}

void PhoneWindow::present(QWidget* screen, bool landscape) {
    // Only one screen is presented at a time; a new one replaces and deletes the old one.
    if (presented_ != nullptr) {
        frame_->removeWidget(presented_);
        presented_->deleteLater();
    }
    presented_ = screen;
    frame_->addWidget(screen);
    frame_->setCurrentWidget(screen);
    screen->setFocus();
    // The window turns only when it is currently portrait: 320x568 becomes 568x320, and the
    // portrait size is saved for the way back.
    const bool portrait = height() >= width();
    if (landscape && portrait) {
        portraitSize_ = size();
        resize(size().transposed());
    }
    tellScreenInSight();
}

void PhoneWindow::dismissPresented() {
    if (presented_ == nullptr) {
        return;
    }
    frame_->removeWidget(presented_);
    presented_->deleteLater();
    presented_ = nullptr;
    frame_->setCurrentWidget(content_);
    // Only a window still in landscape goes back to the saved portrait size.
    if (width() > height()) {
        resize(portraitSize_);
    }
    tellScreenInSight();
    // `presentedDismissed` runs after the in-sight notice, when the covered screen is already
    // reported.
    if (presentedDismissed) {
        presentedDismissed();
    }
}

void PhoneWindow::showSelectedMenu(int position) {
    if (position < 0 || position >= static_cast<int>(tabs_.size())) {
        return;
    }
    // Inset by 3 px at the sides and 2 px at the top and bottom: a 64x48 tab gives a 58x44 marker.
    marker_->setGeometry(tabBar_->tabRect(position).adjusted(3, 2, -3, -2));
    const TabScreen& tab = tabs_[static_cast<size_t>(position)];
    static_cast<TabMarker*>(marker_)->setTab(artwork(tab.lightedIcon), tab.tabTitle);
    marker_->show();
    marker_->raise();
    // The badge is raised after the marker so it stays on top of it.
    badge_->raise();
}

void PhoneWindow::placeBadge() {
    const QRect tab = tabBar_->tabRect(badgePosition_);
    badge_->adjustSize();
    // The badge is at least 18 px wide and always 18 px high, so a single digit gets a circle.
    const int width = std::max(badge_->width(), 18);
    // At the icon's top right corner, clear of the title below it.
    badge_->setGeometry(tab.center().x() + 6, 2, width, 18);
    badge_->raise();
}

void PhoneWindow::keyPressEvent(QKeyEvent* event) {
    // The key list is not shown over a presented screen, which handles its own keys.
    if ((event->key() == Qt::Key_Question || event->key() == Qt::Key_F1) && presented_ == nullptr) {
        // The keys of the screens under the player's; the player lists its own.
        KeyListPanel::showOver(this, {{"↑, ↓, PgUp, PgDown, Home, End", "滚动列表"},
                                      {"F5", "刷新列表"},
                                      {"Esc", "返回 / 收起 / 清空"},
                                      {"Enter", "搜索（搜索页）"},
                                      {"Tab, Shift+Tab", "下一个 / 上一个控件"},
                                      {"Space", "按下有焦点的按钮"},
                                      {"?, F1", "显示按键列表"}});
        return;
    }
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Escape or Back pops only a pushed level with nothing presented. Otherwise the key goes
        // to the base handler.
        if (navigation_->count() > 1 && presented_ == nullptr) {
            popScreen();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PhoneWindow::closeEvent(QCloseEvent* event) {
    // With a handler set, the close is always refused here, and the handler decides what happens
    // next.
    if (closeRequested) {
        event->ignore();
        closeRequested();
        return;
    }
    QWidget::closeEvent(event);
}

void PhoneWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && minimizedChanged) {
        // Only a real change of the minimized state is reported, not every window state change.
        const bool was =
            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
        if (was != isMinimized()) {
            minimizedChanged(isMinimized());
        }
    }
    QWidget::changeEvent(event);
}

}  // namespace vexa
