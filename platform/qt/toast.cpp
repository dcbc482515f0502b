/*
 * Shows a short text over a parent widget as a rounded label that ignores the mouse. The label
 * stays fully visible for 1.5 s, fades out over 0.5 s, and then deletes itself.
 */
#include "platform/qt/toast.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>

#include "platform/qt/outside_input.h"

namespace vexa {
namespace {

constexpr int kShownMs = 1500;
constexpr int kFadeMs = 500;

}  // namespace

void showToast(QWidget* parent, const QString& text, ToastPlace place) {
    if (parent == nullptr) {
        return;
    }
    auto* label = new QLabel(parent);
    setPlainText(label, text);
    label->setAccessibleDescription("toast");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        "QLabel { background: rgba(0, 0, 0, 190); color: white; border-radius: 6px;"
        " padding: 8px 12px; }");
    // One line when it fits: a wrapping label left to itself picks a narrow block, which
    // breaks short Chinese texts after a few characters.
    const int maxWidth = parent->width() * 3 / 4;
    label->setMaximumWidth(maxWidth);
    label->adjustSize();
    // The text's width on one line, plus 12 px of padding on each side and 4 px of slack. For
    // example, 200 px of text gives 228, which is then capped at three quarters of the parent.
    const int oneLine = label->fontMetrics().horizontalAdvance(label->text()) + 2 * 12 + 4;
    label->resize(std::min(oneLine, maxWidth), label->heightForWidth(std::min(oneLine, maxWidth)));
    // kBottom puts the label 70 px above the parent's bottom edge; otherwise it is centred
    // vertically.
    const int top = place == ToastPlace::kBottom ? parent->height() - label->height() - 70
                                                 : (parent->height() - label->height()) / 2;
    label->move((parent->width() - label->width()) / 2, top);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
    label->raise();

    auto* opacity = new QGraphicsOpacityEffect(label);
    opacity->setOpacity(1.0);
    label->setGraphicsEffect(opacity);
    auto* fade = new QPropertyAnimation(opacity, "opacity", label);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, label, &QObject::deleteLater);
    // The fade is parented to the label, so deleting the label early also drops the pending start.
    // Once the opacity reaches 0, finished deletes the label.
    QTimer::singleShot(kShownMs, fade, [fade] { fade->start(); });
}

}  // namespace vexa
