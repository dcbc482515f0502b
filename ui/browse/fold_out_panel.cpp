/*
 * Runs a fold-out panel made of plain widgets: a ClearView backdrop as a child of the screen and
 * the panel as a child of the backdrop. hide() flips open_ and shows and raises the backdrop when
 * opening. It then either sets the target height at once or animates it over 500 ms, with every
 * step resizing the panel and calling relayout_. When the motion ends, the backdrop is hidden if
 * the panel closed and settled_ runs. A new call stops any motion still running, and the next one
 * starts from the panel's current height.
 */
#include "ui/browse/fold_out_panel.h"

#include <QVariantAnimation>
#include <QWidget>

#include "ui/browse/clear_view.h"

namespace vexa {

FoldOutPanel::FoldOutPanel(QWidget* screen, std::function<void()> relayout,
                           std::function<void()> settled)
    : screen_(screen), relayout_(std::move(relayout)), settled_(std::move(settled)) {
    backdrop_ = new ClearView(screen);
    // A touch or wheel on the backdrop closes the panel with motion.
    backdrop_->action = [this] { hide(true, true); };
    backdrop_->hide();
    panel_ = new QWidget(backdrop_);
    panel_->setAutoFillBackground(true);
    QPalette colours = panel_->palette();
    colours.setColor(QPalette::Window, QColor(0x2b, 0x2f, 0x36));
    panel_->setPalette(colours);
    // The panel starts with zero height, which means folded.
    panel_->resize(screen->width(), 0);
}

int FoldOutPanel::height() const {
    return panel_->height();
}

void FoldOutPanel::setArea(const QRect& area) {
    area_ = area;
    backdrop_->setGeometry(area);
    panel_->resize(area.width(), panel_->height());
}

void FoldOutPanel::apply(int height) {
    panel_->resize(area_.width(), height);
    if (relayout_) {
        relayout_();
    }
}

void FoldOutPanel::hide(bool hide, bool animated) {
    // hide true with open_ false, or hide false with open_ true, asks for the current state.
    if (hide != open_) {
        return;
    }
    open_ = !hide;
    if (open_) {
        backdrop_->show();
        // Raised so the backdrop and panel lie above the screen's list.
        backdrop_->raise();
    }
    const auto done = [this] {
        if (!open_) {
            backdrop_->hide();
        }
        if (settled_) {
            settled_();
        }
    };
    if (motion_) {
        // A stopped motion deletes itself, and the QPointer then reads null.
        motion_->stop();
    }
    const int target = open_ ? openHeight_ : 0;
    if (!animated) {
        apply(target);
        done();
        return;
    }
    motion_ = new QVariantAnimation(screen_);
    motion_->setDuration(500);
    // Starts from the current height, so closing at 120 of 200 px folds from 120.
    motion_->setStartValue(panel_->height());
    motion_->setEndValue(target);
    QObject::connect(motion_, &QVariantAnimation::valueChanged, screen_,
                     [this](const QVariant& value) { apply(value.toInt()); });
    QObject::connect(motion_, &QVariantAnimation::finished, screen_, done);
    motion_->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vexa
