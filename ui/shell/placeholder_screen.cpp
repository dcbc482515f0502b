/*
 * Builds a screen that shows only its title, at the top of a light grey page. The title is also
 * the widget's window title, which the phone window's bar can follow, and its accessible name.
 */
#include "ui/shell/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vexa {

QWidget* makePlaceholderScreen(const QString& title, QWidget* parent) {
    auto* screen = new QWidget(parent);
    screen->setWindowTitle(title);
    screen->setAccessibleName(title);
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, QColor("#f2f2f2"));
    screen->setPalette(palette);
    auto* layout = new QVBoxLayout(screen);
    auto* heading = new QLabel(title, screen);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    heading->setAccessibleDescription("screen title");
    heading->setStyleSheet("QLabel { color: #606060; font-size: 15px; padding-top: 16px; }");
    layout->addWidget(heading);
    // The stretch takes the rest of the height, so the heading stays at the top instead of being
    // centred.
    layout->addStretch(1);
    return screen;
}

}  // namespace vexa
