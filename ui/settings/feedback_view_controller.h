// "意见反馈": a text and an optional e-mail address, sent to the portal's feedback page. An
// empty text is refused; otherwise the user is thanked at once and the screen closes.
#pragma once

#include <QWidget>

class QAction;
class QLineEdit;
class QPlainTextEdit;

namespace vexa {

class FeedbackSender;
struct ScreenServices;

class FeedbackViewController final : public QWidget {
public:
    // `sender` outlives the screen: what it sends goes on after the screen closes.
    FeedbackViewController(ScreenServices& services, FeedbackSender& sender,
                           QWidget* parent = nullptr);

    QPlainTextEdit* feedbackView() const { return feedbackView_; }
    QLineEdit* emailField() const { return emailField_; }
    // "提交", on the navigation bar while the screen is in sight.
    QAction* submitAction() const { return submit_; }
    void buttonPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenServices& services_;
    FeedbackSender& sender_;
    QPlainTextEdit* feedbackView_;
    QLineEdit* emailField_;
    QAction* submit_;
};

}  // namespace vexa
