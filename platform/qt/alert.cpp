#include "platform/qt/alert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/outside_input.h"

namespace vexa {

Alert Alert::show(QWidget* parent, int tag, const QString& title, const QString& message,
                  const QStringList& buttons, const Tapped& tapped) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title.isEmpty() ? QStringLiteral("Vexa") : shownText(title));
    box->setText(shownText(title.isEmpty() ? message : title));
    if (!title.isEmpty()) {
        box->setInformativeText(shownText(message));
        // The title stands out as the heading; the box's own label shows it.
        box->setStyleSheet("QLabel#qt_msgbox_label { font-weight: bold; }");
    }
    // Messages can carry text from outside. The box offers a format only for its main text,
    // so every label in it is set to plain text.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    box->setAccessibleName(box->text());
    box->setAccessibleDescription(QStringLiteral("alert %1").arg(tag));
    for (int index = 0; index < buttons.size(); ++index) {
        QPushButton* button = box->addButton(
            buttons[index], index == 0 ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        button->setAccessibleName(buttons[index]);
        QObject::connect(button, &QAbstractButton::clicked, box, [index, tapped] {
            if (tapped) {
                tapped(index);
            }
        });
    }
    box->setWindowModality(Qt::WindowModal);
    box->open();
    Alert alert;
    alert.box_ = box;
    alert.tag_ = tag;
    return alert;
}

bool Alert::isShowing() const {
    return box_ && box_->isVisible();
}

void Alert::dismiss() {
    if (box_) {
        box_->close();
    }
}

}  // namespace vexa
