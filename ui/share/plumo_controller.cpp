#include "ui/share/plumo_controller.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/microblog_account.h"
#include "app/share_text.h"
#include "app/strings.h"
#include "platform/qt/alert.h"
#include "ui/lists/label_style.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

constexpr int kTextHeight = 133;

// The alert's texts are looked up by key; a key the table lacks is shown as it stands.
QString textOrKey(const char* key) {
    const std::string text = localizedString(key);
    return QString::fromStdString(text.empty() ? std::string(key) : text);
}

// A bar action: its text on the navigation bar's button, `name` for screen readers.
QAction* barAction(const QString& title, const QString& name, QWidget* screen) {
    auto* action = new QAction(title, screen);
    action->setToolTip(name);
    return action;
}

}  // namespace

PlumoController::PlumoController(ScreenServices& services, const QString& text, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("PlumoController");
    setWindowTitle("分享到Plumo");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x22));
    setPalette(colours);

    cancelAction_ = barAction("取消", "取消分享", this);
    connect(cancelAction_, &QAction::triggered, this, [this] { cancelButtonClicked(); });
    PhoneWindow::setBarAction(this, PhoneWindow::BarSide::kLeft, cancelAction_);
    shareAction_ = barAction("发送", "发送分享", this);
    connect(shareAction_, &QAction::triggered, this, [this] { shareButtonClicked(); });
    PhoneWindow::setBarAction(this, PhoneWindow::BarSide::kRight, shareAction_);

    wordTextView_ = new QPlainTextEdit(this);
    wordTextView_->setAccessibleName("分享内容");
    wordTextView_->setStyleSheet(
        "QPlainTextEdit { color: white; background: transparent; font-size: 16px;"
        " border: 1px solid #3c3f45; }");
    // Addresses have no spaces to break at: lines break anywhere, and never run sideways.
    wordTextView_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wordTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wordTextView_->installEventFilter(this);
    connect(wordTextView_, &QPlainTextEdit::textChanged, this, [this] { calculateTextLength(); });

    wordLengthLabel_ = new QLabel(this);
    wordLengthLabel_->setAccessibleDescription("characters left");
    wordLengthLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    styleLabel(wordLengthLabel_, 14, Qt::darkGray);
    clearTextButton_ = new QPushButton("清空", this);
    clearTextButton_->setAccessibleName("清空分享内容");
    clearTextButton_->setStyleSheet(
        "QPushButton { color: #8fc1ff; background: transparent; border: 1px solid #4a6a90;"
        " border-radius: 3px; font-size: 12px; }");
    connect(clearTextButton_, &QPushButton::clicked, this, [this] { clearText(); });
    clearTextButton_->setFixedSize(50, 24);

    // The text at the top at its phone height (wider windows give it the width), the clear
    // button and the counter under it.
    wordTextView_->setFixedHeight(kTextHeight);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(8);
    page->addWidget(wordTextView_);
    auto* under = new QHBoxLayout;
    under->setContentsMargins(10, 0, 10, 0);
    under->addWidget(clearTextButton_);
    under->addStretch(1);
    under->addWidget(wordLengthLabel_);
    page->addLayout(under);
    page->addStretch(1);

    // A log-in started for a post: the post goes out once it is done.
    logInWatch_ = services_.watchAccount([this](const AccountEvent& event) {
        if (std::holds_alternative<LoggedIn>(event) && std::exchange(sendAfterLogIn_, false)) {
            shareButtonClicked();
        }
    });

    wordTextView_->setPlainText(text);
    calculateTextLength();
}

PlumoController::~PlumoController() = default;

bool PlumoController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == wordTextView_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A status is one paragraph: return puts the keyboard away (with Ctrl it sends),
            // and no line break goes into the text.
            if (key->modifiers() & Qt::ControlModifier) {
                if (shareAction_->isEnabled()) {
                    shareButtonClicked();
                }
            } else {
                wordTextView_->clearFocus();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancelButtonClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlumoController::calculateTextLength() {
    const QString text = wordTextView_->toPlainText();
    const int left =
        kShareTextLimit - shareTextLength(std::u16string_view(
                              reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    wordLengthLabel_->setText(QString::number(left));
    QPalette colours = wordLengthLabel_->palette();
    colours.setColor(QPalette::WindowText, left < 0 ? Qt::red : Qt::darkGray);
    wordLengthLabel_->setPalette(colours);
    shareAction_->setEnabled(left >= 0 && !posting_);
}

void PlumoController::clearText() {
    wordTextView_->clear();
    calculateTextLength();
}

void PlumoController::cancelButtonClicked() {
    if (services_.window != nullptr && services_.window->topScreen() == this) {
        services_.window->popScreen();
    }
}

void PlumoController::shareButtonClicked() {
    if (posting_) {
        return;
    }
    if (wordTextView_->toPlainText().isEmpty()) {
        Alert::show(window(), 0, textOrKey("VexaPlumo"), textOrKey("请输入Plumo内容"),
                    {textOrKey("确定")});
        return;
    }
    MicroblogAccount* account = services_.account;
    if (account == nullptr) {
        return;
    }
    // A log-in that has run out would fail the post without a word: it is renewed first.
    if (!account->vexaplumo().isAuthValid()) {
        sendAfterLogIn_ = true;
        account->logIn();
        return;
    }
    send();
}

void PlumoController::send() {
    posting_ = true;
    calculateTextLength();
    QPointer<PlumoController> self(this);
    const bool sent =
        services_.account->postStatus(wordTextView_->toPlainText().toStdString(), [self] {
            if (self) {
                self->posting_ = false;
                self->calculateTextLength();
            }
        });
    if (!sent) {
        posting_ = false;
        calculateTextLength();
    }
}

}  // namespace vexa
