/*
 * The settings screen: rows in groups for account, upgrade check with a "New" mark, feedback,
 * library export and import, download budget and background play, over the version label. Most
 * rows act through ScreenServices. The account row logs in or asks before logging out; the upgrade
 * row runs UpgradeCheck, whose answer stores the offer and shows an alert. The library rows choose
 * a file and run the work on the saved-lists queue, where the budget is also read and written.
 * Work done there comes back through mainQueue and checks a QPointer to the screen before touching
 * widgets, and the account row's title follows account events while accountWatch_ is held.
 */
#include "ui/settings/settings_view_controller.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>

#include "app/library_file.h"
#include "app/microblog_account.h"
#include "app/saved_lists.h"
#include "downloads/download_budget.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "platform/services/main_queue.h"
#include "social/vexa_plumo.h"
#include "ui/lists/label_style.h"
#include "ui/myspace/section_records.h"
#include "ui/settings/feedback_view_controller.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

// Every row is this high.
constexpr int kRowHeight = 46;
// Between groups of rows.
constexpr int kGroupGap = 12;

// The account row's title when no name is shown, also right after logging out.
constexpr const char* kNoUserTitle = "设置";

// A full-width row with left-aligned text whose accessible name is its text, which callers may
// replace.
QPushButton* settingsRow(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setFixedHeight(kRowHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QPushButton { text-align: left; padding: 0 14px; font-size: 15px; color: #1e1e1e;"
        " background: white; border: none; border-bottom: 1px solid #e1e4e8; }"
        "QPushButton:pressed { background: #dbe7f7; }"
        "QPushButton:disabled { color: #a0a0a0; }");
    return button;
}

// The switch drawn at a switch row's right end, showing whether its row is checked.
class SwitchMark final : public QWidget {
public:
    static constexpr int kWidth = 44;
    static constexpr int kHeight = 26;
    static constexpr int kMargin = 14;

    // A child of the row that lets mouse events through, so presses reach the row; it repaints on
    // each toggle.
    explicit SwitchMark(QAbstractButton* row) : QWidget(row), row_(row) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kWidth, kHeight);
        QObject::connect(row, &QAbstractButton::toggled, this, [this] { update(); });
    }

protected:
    // On its 44x26 rect the track is inset 1 px to 42x24 with radius 12 and the knob is 20 across;
    // unchecked it sits at x 3, checked at 43 - 2 - 20 = 21.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double radius = track.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(row_->isChecked() ? QColor(0x2f, 0x7b, 0xe0) : QColor(0xc8, 0xcc, 0xd2));
        painter.drawRoundedRect(track, radius, radius);
        const double knob = track.height() - 4;
        const double left = row_->isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(left, track.top() + 2, knob, knob));
    }

private:
    QAbstractButton* row_;
};

// A row that is a switch: checkable, so a screen reader tells its state and its Toggle
// action flips it just as a press does; what it switches follows `toggled`.
QPushButton* switchRow(QWidget* parent, const QString& text) {
    // The layout inside the row pushes the mark to its right end, 14 px from the edge.
    QPushButton* row = settingsRow(parent, text);
    row->setCheckable(true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, SwitchMark::kMargin, 0);
    line->addStretch();
    line->addWidget(new SwitchMark(row));
    return row;
}

// Returns the first chosen path, or an empty string when the dialog is cancelled. Saving proposes
// a file name and adds ".json" to a name typed without a suffix.
QString chooseWithDialog(QWidget* parent, bool save) {
    QFileDialog dialog(parent, save ? "导出资料库" : "导入资料库", QDir::homePath(),
                       "资料库 (*.json)");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        dialog.setDefaultSuffix("json");
        dialog.selectFile("vexavideo-library.json");
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// Shown on the window rather than this screen, so the toast appears even once the screen has
// closed. Failure shows the outcome's error; export shows its three counts and import its added
// and updated counts.
void announceLibraryOutcome(ScreenServices& services, const LibraryOutcome& outcome,
                            bool exporting) {
    QString text;
    if (!outcome.ok()) {
        text = QString(exporting ? "导出失败：" : "导入失败：") +
               QString::fromStdString(outcome.error);
    } else if (exporting) {
        text = QString("资料库已导出：历史%1条，收藏%2个，稍后看%3个")
                   .arg(outcome.history)
                   .arg(outcome.favourites)
                   .arg(outcome.watchLater);
    } else {
        text = QString("资料库已导入：新增%1条，更新%2条").arg(outcome.added).arg(outcome.updated);
    }
    showToast(services.window, text);
}

}  // namespace

SettingsViewController::SettingsViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), upgradeCheck_(services.portal) {
    // The offer is stored only when there is one and a setter exists; the alert step runs either
    // way, and it re-enables the upgrade row.
    upgradeCheck_.answered = [this](const std::optional<UpgradeOffer>& offer) {
        if (offer && services_.setUpgradeOffer) {
            services_.setUpgradeOffer(*offer);
        }
        showUpgradeAlertView();
    };
    setWindowTitle("设置");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));

    settingCheck_ = settingsRow(this, kNoUserTitle);
    settingCheck_->setAccessibleName("账号");
    connect(settingCheck_, &QPushButton::clicked, this, [this] { accountPressed(); });
    checkUpgradeButton_ = settingsRow(this, "检查新版本");
    connect(checkUpgradeButton_, &QPushButton::clicked, this, [this] { checkUpgrade(); });
    // The mark also starts the check.
    versionCheck_ = new QPushButton("New", this);
    versionCheck_->setAccessibleName("有新版本");
    versionCheck_->setStyleSheet(
        "QPushButton { color: white; background: #e02c2c; border-radius: 9px; font-size: 11px;"
        " padding: 0 6px; }");
    connect(versionCheck_, &QPushButton::clicked, this, [this] { checkUpgrade(); });
    feedbackButton_ = settingsRow(this, "意见反馈");
    connect(feedbackButton_, &QPushButton::clicked, this, [this] {
        auto* feedback = new FeedbackViewController(services_, *services_.feedback);
        services_.window->pushScreen(feedback, feedback->windowTitle());
    });
    exportLibraryButton_ = settingsRow(this, "导出资料库");
    connect(exportLibraryButton_, &QPushButton::clicked, this, [this] { libraryPressed(true); });
    importLibraryButton_ = settingsRow(this, "导入资料库");
    connect(importLibraryButton_, &QPushButton::clicked, this, [this] { libraryPressed(false); });
    // libraryPressed calls through this and does nothing when it is empty.
    chooseLibraryFile_ = chooseWithDialog;
    budgetButton_ = settingsRow(this, "下载空间上限");
    budgetMenu_ = new QMenu(budgetButton_);
    // 0 means no limit and becomes nullopt; the others are GiB, so 5 becomes 5 × 2^30 = 5368709120
    // bytes. A choice shows at once and is written on the saved-lists queue.
    constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
    for (const std::uint64_t gib : {0, 1, 2, 5, 10, 20}) {
        const std::optional<std::uint64_t> bytes =
            gib == 0 ? std::nullopt : std::optional<std::uint64_t>(gib * kGiB);
        budgetMenu_->addAction(gib == 0 ? QString("不限") : QString("%1 GB").arg(gib), this,
                               [this, bytes] {
                                   showBudget(bytes);
                                   services_.savedLists.run([bytes] { setDownloadBudget(bytes); });
                               });
    }
    // Opened by the row's click rather than made its menu: a button's own menu runs in a
    // loop of its own, so a screen reader's press would wait for the answer until the menu
    // closed, and the button would offer it no press at all.
    connect(budgetButton_, &QPushButton::clicked, this, [this] {
        budgetMenu_->popup(budgetButton_->mapToGlobal(budgetButton_->rect().bottomLeft()));
    });
    // The budget is the database's to say: read off the GUI thread.
    services_.savedLists.run([this, self = QPointer<QWidget>(this), &queue = services_.mainQueue] {
        const std::optional<std::uint64_t> bytes = downloadBudget();
        queue.post([this, self, bytes] {
            if (self) {
                showBudget(bytes);
            }
        });
    });
    backgroundPlayButton_ = switchRow(this, "后台播放");
    // Checked only when the getter exists and says so. It is set before the toggled connection, so
    // the starting state calls no setter.
    backgroundPlayButton_->setChecked(services_.backgroundPlay && services_.backgroundPlay());
    connect(backgroundPlayButton_, &QPushButton::toggled, this, [this](bool on) {
        if (services_.setBackgroundPlay) {
            services_.setBackgroundPlay(on);
        }
    });
    versionInfoLabel_ = new QLabel(QString("版本信息：Vexa视频v") + VEXA_CLIENT_VERSION, this);
    versionInfoLabel_->setAccessibleDescription("version");
    versionInfoLabel_->setAlignment(Qt::AlignCenter);
    styleLabel(versionInfoLabel_, 13, QColor(0x7a, 0x7a, 0x7a));
    versionInfoLabel_->setFixedHeight(24);

    // The rows in groups, the "New" mark at the right end of the upgrade row.
    auto* markLine = new QHBoxLayout(checkUpgradeButton_);
    markLine->setContentsMargins(0, 0, 16, 0);
    markLine->addStretch();
    markLine->addWidget(versionCheck_);
    versionCheck_->setFixedSize(44, 18);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    // A gap goes before the upgrade, export and budget rows, giving the groups account; upgrade
    // and feedback; export and import; budget and background play.
    for (QWidget* group :
         {settingCheck_, checkUpgradeButton_, feedbackButton_, exportLibraryButton_,
          importLibraryButton_, budgetButton_, backgroundPlayButton_}) {
        if (group == checkUpgradeButton_ || group == exportLibraryButton_ ||
            group == budgetButton_) {
            column->addSpacing(kGroupGap);
        }
        column->addWidget(group);
    }
    column->addSpacing(28);
    column->addWidget(versionInfoLabel_);
    column->addStretch();

    // The mark shows only for an offer of a newer version with somewhere to get it.
    const std::optional<UpgradeOffer> offer =
        services_.upgradeOffer ? services_.upgradeOffer() : std::nullopt;
    versionCheck_->setVisible(offer && !offer->url.empty() &&
                              compareVersions(offer->version, VEXA_CLIENT_VERSION) > 0);

    // Later account events are posted to mainQueue before they touch the row, and dropped if the
    // screen has gone.
    updateSettingTitle();
    QPointer<QWidget> self(this);
    accountWatch_ = services_.watchAccount([this, self](const AccountEvent&) {
        services_.mainQueue.post([this, self] {
            if (self) {
                updateSettingTitle();
            }
        });
    });
}

// Ends the account watch before the members go, so no later event posts work for this screen.
SettingsViewController::~SettingsViewController() {
    accountWatch_.reset();
}

QString SettingsViewController::versionText() const {
    return versionInfoLabel_->text();
}

// No limit shows as "不限"; otherwise budgetSizeText formats the bytes.
void SettingsViewController::showBudget(std::optional<std::uint64_t> bytes) {
    budgetButton_->setText("下载空间上限：" + (bytes
                                                   ? QString::fromStdString(budgetSizeText(*bytes))
                                                   : QString("不限")));
}

// With no account the title is left as it is; logged out, or an empty name, gives kNoUserTitle.
void SettingsViewController::updateSettingTitle() {
    MicroblogAccount* account = services_.account;
    if (account == nullptr) {
        return;
    }
    // The saved name is held in memory by the user defaults: no disk is read here.
    const std::optional<std::string> name =
        account->vexaplumo().isLoggedIn() ? account->userName() : std::nullopt;
    settingCheck_->setText(name && !name->empty() ? QString::fromStdString(*name) : kNoUserTitle);
}

// Logged out, the press starts a login and returns. Logged in, it asks first, and button 0, "确定",
// logs out and sets the title at once.
void SettingsViewController::accountPressed() {
    MicroblogAccount* account = services_.account;
    if (account == nullptr) {
        return;
    }
    if (!account->vexaplumo().isLoggedIn()) {
        account->logIn();
        return;
    }
    alert_ = Alert::show(services_.window, kLogOutAlertTag, "", "你确定注销吗?", {"确定", "取消"},
                         [this, self = QPointer<QWidget>(this), account](int index) {
                             if (index == 0 && self) {
                                 account->vexaplumo().logOut();
                                 settingCheck_->setText(kNoUserTitle);
                             }
                         });
}

// The row is disabled only when check() says a check started; showUpgradeAlertView enables it
// again.
void SettingsViewController::checkUpgrade() {
    if (upgradeCheck_.check()) {
        checkUpgradeButton_->setEnabled(false);
    }
}

// The offer is read back from services, not taken from the answer, so with none stored nothing
// shows. Button 1 opens the offer's address; any other index records the decline time in seconds
// since the epoch.
void SettingsViewController::showUpgradeAlertView() {
    checkUpgradeButton_->setEnabled(true);
    const std::optional<UpgradeOffer> offer =
        services_.upgradeOffer ? services_.upgradeOffer() : std::nullopt;
    if (!offer) {
        return;
    }
    // Asked for by the user: the week of quiet after a declined prompt does not count here.
    if (compareVersions(VEXA_CLIENT_VERSION, offer->version) < 0 && !offer->url.empty()) {
        alert_ = Alert::show(
            services_.window, kUpgradeAlertTag, kUpgradeAlertTitle, kUpgradeAlertMessage,
            {kUpgradeAlertCancel, kUpgradeAlertConfirm}, [url = offer->url](int index) {
                if (index == 1) {
                    openWebAddress(QString::fromStdString(url));
                } else {
                    recordUpgradeDeclined(static_cast<std::int64_t>(std::time(nullptr)));
                }
            });
    } else {
        // Also shown when the offer is newer but has no address.
        alert_ = Alert::show(services_.window, 0, "", "当前已经是最新版本", {"确定"});
    }
}

// A cancelled choice does nothing. Both library rows stay disabled until finished runs, so one
// export or import runs at a time.
void SettingsViewController::libraryPressed(bool exporting) {
    const QString chosen = chooseLibraryFile_ ? chooseLibraryFile_(this, exporting) : QString();
    if (chosen.isEmpty()) {
        return;
    }
    exportLibraryButton_->setEnabled(false);
    importLibraryButton_->setEnabled(false);
    // The answer comes even when the screen has gone meanwhile: the services outlive it.
    auto finished = [self = QPointer<SettingsViewController>(this), exporting,
                     &services = services_](const LibraryOutcome& outcome) {
        announceLibraryOutcome(services, outcome, exporting);
        if (self) {
            self->exportLibraryButton_->setEnabled(true);
            self->importLibraryButton_->setEnabled(true);
        }
    };
    const std::filesystem::path file(chosen.toStdString());
    // Import goes to savedLists.importLibrary with finished; export runs exportLibrary on the
    // saved-lists queue and posts the outcome, moved, back to mainQueue.
    if (!exporting) {
        // The lists tell my space, whose strips load again.
        services_.savedLists.importLibrary(file, finished);
        return;
    }
    services_.savedLists.run([file, finished, &queue = services_.mainQueue] {
        LibraryOutcome outcome = exportLibrary(file);
        queue.post([finished, outcome = std::move(outcome)] { finished(outcome); });
    });
}

}  // namespace vexa
