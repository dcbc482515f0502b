/*
 * A feedback form: a text box and an e-mail line in a centred column, with a submit action set on
 * the window's bar. Submitting hands the text, the address and the client version to
 * FeedbackSender. A false answer shows a prompt to write something and keeps the screen; otherwise
 * a thank-you alert shows and the screen is popped on the next turn of the event loop.
 */
#include "ui/settings/feedback_view_controller.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/settings_model.h"
#include "platform/qt/alert.h"
#include "ui/lists/label_style.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"

namespace vexa {

FeedbackViewController::FeedbackViewController(ScreenServices& services, FeedbackSender& sender,
                                               QWidget* parent)
    : QWidget(parent), services_(services), sender_(sender) {
    setWindowTitle("意见反馈");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));
    feedbackView_ = new QPlainTextEdit(this);
    feedbackView_->setAccessibleName("意见或建议");
    feedbackView_->setPlaceholderText("请写下你的意见或建议");
    feedbackView_->setStyleSheet(
        "QPlainTextEdit { background: white; border: 1px solid #c8ccd2; border-radius: 6px;"
        " font-size: 14px; padding: 4px; }");
    feedbackView_->installEventFilter(this);
    emailField_ = new QLineEdit(this);
    emailField_->setAccessibleName("电子邮件");
    emailField_->setPlaceholderText("你的电子邮件（可不填）");
    emailField_->setStyleSheet(
        "QLineEdit { background: white; border: 1px solid #c8ccd2; border-radius: 6px;"
        " font-size: 14px; padding: 0 6px; }");
    // Return in the e-mail line only drops focus; it does not submit.
    connect(emailField_, &QLineEdit::returnPressed, emailField_,
            [this] { emailField_->clearFocus(); });
    emailField_->setFixedHeight(34);
    feedbackView_->setFixedHeight(150);
    submit_ = new QAction("提交", this);
    connect(submit_, &QAction::triggered, this, [this] { buttonPressed(); });
    PhoneWindow::setBarAction(this, PhoneWindow::BarSide::kRight, submit_);

    // A column of a readable width, centred on a wide window.
    auto* column = new QWidget(this);
    // The column stretches 1000 to 1 against each side, so it takes nearly all the width up to 600
    // px, and past that the two stretches share the rest equally.
    column->setMaximumWidth(600);
    auto* fields = new QVBoxLayout(column);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    fields->addWidget(feedbackView_);
    fields->addWidget(emailField_);
    fields->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->addStretch(1);
    page->addWidget(column, 1000);
    page->addStretch(1);
}

// Both Return and keypad Enter are used up here, so the keyboard types no line break into the
// text.
bool FeedbackViewController::eventFilter(QObject* watched, QEvent* event) {
    // Return closes the keyboard instead of breaking the line, as the phone's does.
    if (watched == feedbackView_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            feedbackView_->clearFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FeedbackViewController::buttonPressed() {
    PhoneWindow* window = services_.window;
    // The sender decides what is refused; on refusal what was typed stays in place.
    if (!sender_.send(feedbackView_->toPlainText().toStdString(), emailField_->text().toStdString(),
                      VEXA_CLIENT_VERSION)) {
        Alert::show(window, 0, "", "请填写意见或建议", {"确定"});
        return;
    }
    Alert::show(window, 0, "", "提交成功，感谢你的支持！", {"确定"});
    // Closed once this press has been handled, not from inside it.
    QTimer::singleShot(0, window, [window, self = QPointer<QWidget>(this)] {
        if (self && window->topScreen() == self) {
            window->popScreen();
        }
    });
}

}  // namespace vexa
