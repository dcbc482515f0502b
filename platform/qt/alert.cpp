#include "platform/qt/alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace vexa {

Alert Alert::show(QWidget* parent, int tag, const QString& title, const QString& message,
                  const QStringList& buttons, Tapped tapped) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title.isEmpty() ? QStringLiteral("Vexa") : title);
    box->setText(title.isEmpty() ? message : "<b>" + title.toHtmlEscaped() + "</b>");
    if (!title.isEmpty()) {
        box->setInformativeText(message);
    }
    box->setAccessibleName(title.isEmpty() ? message : title);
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
