/*
 * Builds a black full-window screen with a back button at the top left, a loading label and an
 * indicator that is already turning. The back button and Escape both run the callback given at
 * construction. Each resize recentres the indicator and puts the label under it.
 */
#include "ui/shell/waiting_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "ui/shell/waiting_indicator.h"

namespace vexa {

WaitingScreen::WaitingScreen(std::function<void()> back, QWidget* parent)
    : QWidget(parent), back_(std::move(back)) {
    setObjectName("WellcomViewController");
    setAccessibleName("正在准备视频");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);

    auto* button = new QToolButton(this);
    button->setObjectName("backButton");
    button->setIcon(QIcon(":/images/back_button"));
    button->setIconSize(QSize(50, 31));
    button->setAutoRaise(true);
    button->setAccessibleName("返回");
    button->move(8, 8);
    QObject::connect(button, &QToolButton::clicked, this, [this] {
        if (back_) {
            back_();
        }
    });
    auto* label = new QLabel("正在加载视频…", this);
    label->setObjectName("waitingLabel");
    label->setStyleSheet("QLabel { color: #d0d0d0; font-size: 14px; }");
    // The widget does not have its final size yet, so resizeEvent moves the indicator to the real
    // centre.
    createWaitingView(this, rect().center());
    showWaitingView(this, true);
}

void WaitingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto* spinner = findChild<QWidget*>("waitingView")) {
        spinner->move(rect().center() - QPoint(spinner->width() / 2, spinner->height() / 2));
    }
    if (auto* label = findChild<QLabel*>("waitingLabel")) {
        label->adjustSize();
        // Centred across and 30 pixels below the middle: on a 480 by 320 screen, a label 100
        // pixels wide lands at x 190, y 190.
        label->move((width() - label->width()) / 2, height() / 2 + 30);
    }
}

void WaitingScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && back_) {
        back_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vexa
