// How a list row looks behind its content: a light band with a hairline below, and the
// touch colour while it is pressed.
#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

namespace vexa {

inline const QColor kRowPressedColour = QColor::fromRgbF(0.2f, 0.42f, 0.7f, 1.0f);

inline void paintRowBackground(QPainter& painter, const QRect& rect, bool pressed) {
    if (pressed) {
        painter.fillRect(rect, kRowPressedColour);
        return;
    }
    QLinearGradient band(0, 0, 0, rect.height());
    band.setColorAt(0, QColor(0xff, 0xff, 0xff));
    band.setColorAt(1, QColor(0xf1, 0xf3, 0xf5));
    painter.fillRect(rect, band);
    painter.setPen(QColor(0xdc, 0xdf, 0xe3));
    painter.drawLine(0, rect.height() - 1, rect.width(), rect.height() - 1);
}

}  // namespace vexa
