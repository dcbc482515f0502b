// "设置": the microblog account (its user name once logged in; a press logs in, or asks to
// log out), the version line with a mark when a newer version is offered, the upgrade check
// on demand, the way to feedback, the library file to export or import, the downloads' budget
// and the 后台播放 switch.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/settings_model.h"
#include "app/upgrade_policy.h"
#include "platform/qt/alert.h"
#include "social/account_events.h"

class QLabel;
class QMenu;
class QPushButton;

namespace vexa {

struct ScreenServices;

class SettingsViewController final : public QWidget {
public:
    static constexpr int kUpgradeAlertTag = 102;
    static constexpr int kLogOutAlertTag = 103;

    explicit SettingsViewController(ScreenServices& services, QWidget* parent = nullptr);
    ~SettingsViewController() override;

    QPushButton* accountButton() const { return settingCheck_; }
    QPushButton* upgradeButton() const { return checkUpgradeButton_; }
    QPushButton* feedbackButton() const { return feedbackButton_; }
    QPushButton* newVersionMark() const { return versionCheck_; }
    QPushButton* exportLibraryButton() const { return exportLibraryButton_; }
    QPushButton* importLibraryButton() const { return importLibraryButton_; }
    // 下载空间上限: a menu of budgets for the downloads.
    QPushButton* budgetButton() const { return budgetButton_; }
    QMenu* budgetMenu() const { return budgetMenu_; }
    // 后台播放: a switch (a checkable row) that the application holds and stores.
    QPushButton* backgroundPlayButton() const { return backgroundPlayButton_; }
    // Asks for the library file to write (`save`) or to read; "" when the user cancels. A file
    // dialog, unless another is set.
    using LibraryFileChooser = std::function<QString(QWidget* parent, bool save)>;
    void setLibraryFileChooser(LibraryFileChooser chooser) {
        chooseLibraryFile_ = std::move(chooser);
    }
    QString versionText() const;
    // Shows the logged-in user's name on the account button, or "设置".
    void updateSettingTitle();

private:
    void showBudget(std::optional<std::uint64_t> bytes);
    void accountPressed();
    void checkUpgrade();
    void showUpgradeAlertView();
    // The export or import runs on the saved lists' worker; the answer is a toast.
    void libraryPressed(bool exporting);

    ScreenServices& services_;
    QPushButton* settingCheck_;
    QPushButton* feedbackButton_;
    QPushButton* checkUpgradeButton_;
    QPushButton* exportLibraryButton_;
    QPushButton* importLibraryButton_;
    QPushButton* budgetButton_;
    QMenu* budgetMenu_;
    QPushButton* backgroundPlayButton_;
    LibraryFileChooser chooseLibraryFile_;
    QPushButton* versionCheck_;
    QLabel* versionInfoLabel_;
    Alert alert_;
    AccountListeners::Subscription accountWatch_;
    UpgradeCheck upgradeCheck_;  // last: its call is given up before the widgets go
};

}  // namespace vexa
