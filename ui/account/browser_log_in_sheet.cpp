#include "ui/account/browser_log_in_sheet.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>
#include <stdexcept>

#include "platform/log/log.h"

namespace vexa {
namespace {

// Covers the window and follows its size; Escape is the cancel button.
class SheetView final : public QWidget {
public:
    SheetView(QWidget* window, std::function<void()> cancel)
        : QWidget(window), cancel_(std::move(cancel)) {
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet("QWidget#shade { background: rgba(0, 0, 0, 150); }");
        setObjectName("shade");
        setAccessibleName("登录");
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            cancel_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Presses on the shade stay on the sheet: the screens below wait for the log-in.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::function<void()> cancel_;
};

}  // namespace

BrowserLogInSheet::BrowserLogInSheet(QWidget* window, MainQueue& mainQueue, OpenBrowser openBrowser)
    : window_(window), mainQueue_(mainQueue), openBrowser_(std::move(openBrowser)) {}

BrowserLogInSheet::~BrowserLogInSheet() {
    *alive_ = false;
    delete sheet_;
}

std::string BrowserLogInSheet::redirectUriForLogIn() {
    if (!flow_) {
        try {
            // The flow also writes the address to the log, for a user whose browser did
            // not open.
            flow_ = std::make_unique<LoginFlow>(mainQueue_, std::clog);
        } catch (const std::runtime_error& error) {
            log::warning("", std::string("no loopback listener for the log-in: ") + error.what());
            return {};
        }
    }
    return flow_->redirectUri();
}

void BrowserLogInSheet::present(VexaPlumoAuthorizeView& view, const std::string& pageUrl) {
    view_ = &view;
    if (flow_) {
        flow_->present(view, pageUrl);
    }
    delete sheet_;
    if (!window_) {
        return;
    }
    auto* shade = new SheetView(window_, [this] {
        if (view_ != nullptr) {
            view_->cancel();
        }
    });
    sheet_ = shade;
    auto* panel = new QWidget(shade);
    panel->setObjectName("panel");
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        "QWidget#panel { background: #f7f7f7; border-radius: 8px; }"
        "QLabel { color: #303030; font-size: 13px; }"
        "QPushButton { font-size: 14px; padding: 6px 24px; }");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto* title = new QLabel("登录Plumo", panel);
    title->setStyleSheet("QLabel { font-size: 16px; font-weight: bold; }");
    title->setAlignment(Qt::AlignCenter);
    const bool opened = openBrowser_ && openBrowser_(pageUrl);
    auto* message = new QLabel(opened ? "已在浏览器中打开登录页面。\n正在等待浏览器……"
                                      : "浏览器未能打开，请把下面的地址复制到浏览器中打开：",
                               panel);
    message->setAccessibleDescription("log-in message");
    message->setWordWrap(true);
    // The address stays at hand, to be copied into a browser by hand.
    auto* address = new QLineEdit(QString::fromStdString(pageUrl), panel);
    address->setAccessibleName("登录地址");
    address->setReadOnly(true);
    address->setCursorPosition(0);
    address->setStyleSheet("QLineEdit { color: #707070; font-size: 11px; }");
    auto* cancel = new QPushButton("取消", panel);
    cancel->setAccessibleName("取消登录");
    QObject::connect(cancel, &QPushButton::clicked, shade, [this] {
        if (view_ != nullptr) {
            view_->cancel();
        }
    });
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(address);
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    auto* outer = new QVBoxLayout(shade);
    outer->setContentsMargins(24, 0, 24, 0);
    outer->addStretch(1);
    outer->addWidget(panel);
    outer->addStretch(1);
    shade->show();
    shade->raise();
    cancel->setFocus();
}

void BrowserLogInSheet::dismiss(VexaPlumoAuthorizeView& view) {
    if (flow_) {
        flow_->dismiss(view);
    }
    if (view_ != &view) {
        return;
    }
    view_ = nullptr;
    // Dismissed from the sheet's own cancel button: it goes once that click has returned.
    if (QWidget* gone = sheet_) {
        sheet_ = nullptr;
        gone->hide();
        gone->deleteLater();
    }
    closeListenerLater();
}

void BrowserLogInSheet::deleteCookies(const std::string& /*serviceBase*/) {}

void BrowserLogInSheet::closeListenerLater() {
    // The page is dismissed from inside the listener's own return, which still has to
    // answer the browser: the listener closes once that has run.
    mainQueue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && view_ == nullptr) {
            flow_.reset();
        }
    });
}

}  // namespace vexa
