/*
 * Paints one channel as a clickable tile: a round coloured badge holding the name's first
 * character, the name below it, a tint while highlighted and an outline while focused.
 * QAbstractButton's clicked signal, which also covers keyboard presses, goes to channelClick. That
 * sets the highlight and then calls the `clicked` callback with the channel type. The highlight
 * stays until setHighlighted(false) is called from outside.
 */
#include "ui/browse/channel_button_view.h"

#include <QPainter>

#include "platform/qt/outside_input.h"

namespace vexa {
namespace {

// Each channel's mark gets a colour of its own, taken round this wheel.
QColor markColour(int channelType) {
    static const QColor wheel[] = {QColor(0xe0, 0x4f, 0x3c), QColor(0x2f, 0x7b, 0xe0),
                                   QColor(0xf2, 0x99, 0x1f), QColor(0x8e, 0x4f, 0xd6),
                                   QColor(0x2a, 0xa8, 0x6b), QColor(0xd6, 0x3f, 0x8e),
                                   QColor(0x1f, 0xa3, 0xb8), QColor(0x6b, 0x7a, 0x8f)};
    // Types eight apart share a colour: type 10 takes the same entry as type 2.
    return wheel[channelType % 8];
}

}  // namespace

ChannelButtonView::ChannelButtonView(int channelType, const QString& name, QWidget* parent)
    : QAbstractButton(parent), channelType_(channelType), name_(name) {
    setText(name);
    setAccessibleName(name);
    // This is the signal QAbstractButton::clicked, not the callback member of the same name, which
    // channelClick calls.
    connect(this, &QAbstractButton::clicked, this, [this] { channelClick(); });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainToolTip(name));
}

void ChannelButtonView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void ChannelButtonView::channelClick() {
    // The highlight is set before the callback runs and stays even when no callback is set.
    setHighlighted(true);
    if (clicked) {
        clicked(channelType_);
    }
}

void ChannelButtonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x7b, 0xe0, 60));
        // Inset by 2 px so the rounded edge is not clipped; the focus outline uses the same
        // rectangle and draws over the tint.
        painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0x2f, 0x7b, 0xe0), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 8, 8);
    }
    // The mark: a round badge with the channel's first character.
    const int diameter = std::min(width() - 20, height() - 34);
    const QRectF mark((width() - diameter) / 2.0, 8, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(markColour(channelType_));
    painter.drawEllipse(mark);
    QFont glyph = font();
    glyph.setPixelSize(diameter * 45 / 100);
    glyph.setBold(true);
    painter.setFont(glyph);
    painter.setPen(Qt::white);
    // Takes the first UTF-16 unit; an empty name leaves the badge blank.
    painter.drawText(mark, Qt::AlignCenter, name_.left(1));
    QFont caption = font();
    caption.setPixelSize(13);
    painter.setFont(caption);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QRectF(0, mark.bottom() + 4, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                     name_);
}

}  // namespace vexa
