/*
 * Builds a shaded overlay that fills its parent and lists each row's action beside its keys in a
 * two-column grid that scrolls vertically. A key press or mouse press on the panel closes it.
 * showOver creates the panel with delete-on-close, raises it above the parent's other children and
 * focuses it, so the first key press reaches the panel. The constructor installs the panel as an
 * event filter on its parent, so every parent resize refits the panel.
 */
#include "ui/widgets/key_list_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexa {

KeyListPanel::KeyListPanel(const std::vector<Row>& rows, QWidget* parent) : QWidget(parent) {
    setAccessibleName("按键列表");
    // Strong focus lets the panel hold the keyboard, so keyPressEvent receives any key and closes
    // it.
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel("按键列表（按任意键关闭）", this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet("color: white; font-size: 15px; font-weight: bold;");
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport paints nothing, so the translucent shade from paintEvent stays visible behind
    // the rows.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // What it does first: it is short; the keys fold when there are many.
        auto* what = new QLabel(rows[i].second, table);
        auto* keys = new QLabel(rows[i].first, table);
        for (QLabel* label : {keys, what}) {
            label->setTextFormat(Qt::PlainText);
            label->setStyleSheet("color: white; font-size: 13px;");
        }
        keys->setStyleSheet("color: #8fc1ff; font-size: 13px;");
        keys->setWordWrap(true);
        grid->addWidget(what, i, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(keys, i, 1, Qt::AlignLeft | Qt::AlignTop);
    }
    // Only the keys column stretches, so the action column keeps the width of its widest text and
    // long key texts wrap in the rest.
    grid->setColumnStretch(1, 1);
    // Rows keep their height; what is left stays below them.
    grid->setRowStretch(static_cast<int>(rows.size()), 1);
    scroll->setWidget(table);
    table->setAutoFillBackground(false);  // setWidget fills it; the panel's shade shows through
    outer->addWidget(scroll, 1);
    // The parent must be non-null, because it is dereferenced here and on the next line.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

void KeyListPanel::showOver(QWidget* parent, const std::vector<Row>& rows) {
    auto* panel = new KeyListPanel(rows, parent);
    // A close from a key or a click deletes the panel, so each call builds a new one.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    panel->raise();
    panel->setFocus();
}

void KeyListPanel::keyPressEvent(QKeyEvent*) {
    close();
}

void KeyListPanel::mousePressEvent(QMouseEvent*) {
    close();
}

void KeyListPanel::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 215));
}

bool KeyListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // Returning false lets the parent handle its own resize as usual.
    return false;
}

}  // namespace vexa
