/*
 * Lays tiles out in a row inside an inner content widget and scrolls by moving that widget left,
 * clamped so the row never leaves a gap on the right. relayout places the visible tagged tiles and
 * records the row's width, which scrollTo and resizeEvent use for that clamp. The mouse handlers
 * share one press state: a press on a tile marks it pressed and starts a one-second timer; moving
 * past the drag distance turns the press into a scroll, the timer firing first makes it a hold,
 * and a release with neither taps the tile.
 */
#include "ui/myspace/tile_strip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QWheelEvent>
#include <algorithm>

#include "ui/lists/label_style.h"
#include "ui/lists/list_row.h"
#include "ui/lists/view_tag.h"

namespace vexa {

TileStrip::TileStrip(int section, QWidget* parent) : QWidget(parent) {
    setViewTag(this, section);
    fillBackground(this, QColor(0x26, 0x29, 0x2e));
    setFixedHeight(kHeight);
    content_ = new QWidget(this);
    content_->resize(width(), kHeight);
    longPress_.setSingleShot(true);
    longPress_.setInterval(1000);
    // Acts only if the press is still down on a tile and has not become a drag; held_ then keeps
    // the release from tapping and later moves from scrolling.
    connect(&longPress_, &QTimer::timeout, this, [this] {
        if (pressed_ && !dragging_ && pressedTile_) {
            held_ = true;
            pressedTile_->setPressed(false);
            pressedTile_->longPressed();
        }
    });
}

void TileStrip::addTile(QWidget* tile, int tag) {
    setViewTag(tile, tag);
    tile->setParent(content_);
    tile->show();
}

std::vector<QWidget*> TileStrip::tiles() const {
    std::vector<QWidget*> result;
    for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children are skipped, so tiles that clear() hid but deleteLater has not yet
        // deleted are no longer laid out.
        if (viewTag(child) > 0 && !child->isHidden()) {
            result.push_back(child);
        }
    }
    return result;
}

void TileStrip::clear() {
    for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    scrollTo(0);
}

void TileStrip::relayout(bool animated) {
    int x = 5;
    for (QWidget* tile : tiles()) {
        const QPoint target(x, 5);
        if (animated && tile->pos() != target) {
            auto* move = new QPropertyAnimation(tile, "pos", tile);
            move->setDuration(500);
            move->setEasingCurve(QEasingCurve::InOutQuad);
            move->setEndValue(target);
            move->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            tile->move(target);
        }
        // Two tiles 100 wide land at x 5 and 110, leaving contentWidth_ at 215.
        x += tile->width() + 5;
    }
    contentWidth_ = x;
    content_->resize(std::max(width(), contentWidth_), kHeight);
    scrollTo(offset_);
}

void TileStrip::scrollTo(int x) {
    // With contentWidth_ 215 and a strip 150 wide the offset stays within 0 to 65; a row narrower
    // than the strip cannot scroll.
    offset_ = std::clamp(x, 0, std::max(0, contentWidth_ - width()));
    content_->move(-offset_, 0);
}

void TileStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->resize(std::max(width(), contentWidth_), kHeight);
    scrollTo(offset_);
}

ListRow* TileStrip::tileAt(const QPoint& point) const {
    // Walks up from the deepest widget under the point to the enclosing ListRow, giving up at the
    // content widget.
    for (QWidget* child = content_->childAt(content_->mapFrom(this, point)); child != nullptr;
         child = child->parentWidget()) {
        if (child == content_) {
            return nullptr;
        }
        if (auto* tile = dynamic_cast<ListRow*>(child)) {
            return tile;
        }
    }
    return nullptr;
}

void TileStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    pressed_ = true;
    dragging_ = false;
    held_ = false;
    pressPos_ = event->position();
    pressOffset_ = offset_;
    pressedTile_ = tileAt(event->position().toPoint());
    if (pressedTile_) {
        pressedTile_->setPressed(true);
        longPress_.start();
    }
}

void TileStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    const double moved = event->position().x() - pressPos_.x();
    // A move shorter than the drag distance, or any move after a hold, leaves the press as it is.
    if (!dragging_ && (std::abs(moved) < QApplication::startDragDistance() || held_)) {
        return;
    }
    if (!dragging_) {
        dragging_ = true;
        longPress_.stop();
        if (pressedTile_) {
            pressedTile_->setPressed(false);
        }
    }
    scrollTo(pressOffset_ - static_cast<int>(moved));
}

void TileStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = false;
    longPress_.stop();
    QPointer<ListRow> tile = pressedTile_;
    pressedTile_.clear();
    if (!dragging_ && tile) {
        tile->setPressed(false);
        if (!held_) {
            tile->tapped();
        }
    }
    dragging_ = false;
}

void TileStrip::wheelEvent(QWheelEvent* event) {
    // Sideways wheels move the strip; an upright wheel scrolls the page behind it.
    const int sideways = event->angleDelta().x();
    if (sideways == 0) {
        event->ignore();
        return;
    }
    // Halved: a sideways wheel step of 120 lowers the offset by 60 pixels.
    scrollTo(offset_ - sideways / 2);
}

}  // namespace vexa
