// "分享到Plumo": the share composer. The prepared text can be edited; the counter shows how
// many characters are left of 140 (red, and send disabled, past the limit); send posts the
// text as a status through the application's microblog account, which tells how it went and
// closes the composer after a share. Send waits while a post is under way, and a log-in that
// has run out is renewed before anything is sent.
#pragma once

#include <QWidget>

#include "social/account_events.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vexa {

struct ScreenServices;

class PlumoController final : public QWidget {
public:
    PlumoController(ScreenServices& services, const QString& text, QWidget* parent = nullptr);
    ~PlumoController() override;

    void clearText();
    void cancelButtonClicked();
    void shareButtonClicked();

    QPlainTextEdit& wordTextView() const { return *wordTextView_; }
    QLabel& wordLengthLabel() const { return *wordLengthLabel_; }
    // Shown on the navigation bar while the composer is in sight.
    QAction& shareAction() const { return *shareAction_; }
    QAction& cancelAction() const { return *cancelAction_; }
    QPushButton& clearTextButton() const { return *clearTextButton_; }
    bool posting() const { return posting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void calculateTextLength();
    void send();

    ScreenServices& services_;
    QPlainTextEdit* wordTextView_;
    QLabel* wordLengthLabel_;
    QPushButton* clearTextButton_;
    QAction* cancelAction_;
    QAction* shareAction_;
    bool posting_ = false;
    bool sendAfterLogIn_ = false;
    AccountListeners::Subscription logInWatch_;
};

}  // namespace vexa
