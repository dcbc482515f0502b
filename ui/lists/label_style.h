// Labels in rows take their size and colours through font and palette: a style sheet per
// label would give every row styles of its own, and a list holds hundreds of rows.
#pragma once

#include <QColor>
#include <QLabel>

namespace vexa {

inline void styleLabel(QLabel* label, int pixelSize, QColor colour, QColor background = {}) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    if (background.isValid()) {
        colours.setColor(QPalette::Window, background);
        label->setAutoFillBackground(true);
    }
    label->setPalette(colours);
}

// A screen or panel filled with one colour, through its palette for the same reason.
inline void fillBackground(QWidget* widget, QColor colour) {
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
}

}  // namespace vexa
