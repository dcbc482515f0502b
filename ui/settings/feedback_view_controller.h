// "意见反馈": a text and an optional e-mail address, sent to the portal's feedback page. An
// empty text is refused; otherwise the user is thanked at once and the screen closes.
#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vexa {

struct ScreenServices;

class FeedbackViewController final : public QWidget {
public:
    static constexpr int kFeedbackContext = 10;

    explicit FeedbackViewController(ScreenServices& services, QWidget* parent = nullptr);

    QPlainTextEdit* feedbackView() const { return feedbackView_; }
    QLineEdit* emailField() const { return emailField_; }
    QPushButton* submitButton() const { return submit_; }
    void buttonPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenServices& services_;
    QPlainTextEdit* feedbackView_;
    QLineEdit* emailField_;
    QPushButton* submit_;
};

}  // namespace vexa
