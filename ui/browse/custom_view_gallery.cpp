/*
 * Runs a carousel of same-sized views laid out side by side in a ring. Two timers drive the
 * rotation: the single-shot firstFiring_ makes the first change after a chosen delay and then
 * starts the periodic timer_. restartTimer rearms that pair only when there are at least two
 * views. showView places every view relative to the current one at once, sliding the nearby ones
 * and moving the rest directly. A press stops both timers. The move and release handlers then
 * follow a horizontal drag, give the gesture up when it is mostly vertical, and on release turn
 * the ring, snap it back or report a tap, rearming rotation after two seconds. action_ runs on
 * every turn, automatic or by hand.
 */
#include "ui/browse/custom_view_gallery.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QWheelEvent>
#include <cmath>

namespace vexa {

CustomViewGallery::CustomViewGallery(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { autoChangeIndex(); });
    firstFiring_.setSingleShot(true);
    connect(&firstFiring_, &QTimer::timeout, this, [this] {
        autoChangeIndex();
        timer_.start();
    });
}

void CustomViewGallery::initWithViews(std::vector<QWidget*> views, std::function<void()> action,
                                      QSize size) {
    for (QWidget* old : views_) {
        // Old views are deleted after the current event rather than at once.
        old->deleteLater();
    }
    views_ = std::move(views);
    action_ = std::move(action);
    size_ = size;
    for (QWidget* view : views_) {
        view->setParent(this);
        view->resize(size_);
        view->show();
    }
    currentIndex_ = 0;
    // The first automatic turn comes after 4 s, each later one after kIntervalMs.
    restartTimer(4000);
}

void CustomViewGallery::restartTimer(int firstMs) {
    // Only the periodic timer is stopped here; starting firstFiring_ again replaces any pending
    // first shot.
    timer_.stop();
    if (views_.size() > 1) {
        firstFiring_.start(firstMs);
    }
}

void CustomViewGallery::showView(int index, double offsetX, bool animation) {
    const int count = static_cast<int>(views_.size());
    if (count == 0) {
        return;
    }
    // Wraps in both directions: with 3 views, index −1 becomes 2 and index 3 becomes 0.
    currentIndex_ = ((index % count) + count) % count;
    // Sub-pixel offsets count as none, so a resting layout may animate and a finger-driven one
    // never does.
    const bool animate = animation && std::abs(offsetX) < 1;
    for (int i = 0; i < count; ++i) {
        // Where the view stands in the ring: 0 in sight, +1 next, -1 previous, the others
        // beyond the next in their order.
        int k = (i - currentIndex_ + count) % count;
        // The last view in order sits on the left of the current one. With only two views it goes
        // left only while the finger drags right, otherwise it waits on the right.
        if (k == count - 1 && (count > 2 || offsetX > 0)) {
            k = -1;
        }
        // Width 300, 4 views, current 1, offset −50: view 0 (k −1) at −350, view 1 at −50, view 2
        // at 250, view 3 (k 2) at 550.
        const QPoint target(int(std::lround(offsetX)) + size_.width() * k, 0);
        QWidget* view = views_[i];
        view->resize(size_);
        // Only views that stay near the window slide; the ones going round jump.
        if (animate && std::abs(view->x() - target.x()) <= size_.width()) {
            // Each animation is a child of its view, so it goes away with the view as well as when
            // it stops.
            auto* slide = new QPropertyAnimation(view, "pos", view);
            slide->setDuration(500);
            slide->setEasingCurve(QEasingCurve::InOutQuad);
            slide->setEndValue(target);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            view->move(target);
        }
    }
}

void CustomViewGallery::autoChangeIndex() {
    if (views_.size() < 2) {
        return;
    }
    // All views are first put in their resting places around the current one without motion, so
    // the animated step below starts from a settled layout.
    showView(currentIndex_, -0.1, false);
    showView(currentIndex_ + 1, 0, true);
    if (action_) {
        action_();
    }
}

void CustomViewGallery::turn(int step) {
    showView(currentIndex_ + step, 0, true);
    if (action_) {
        action_();
    }
}

void CustomViewGallery::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Stops both timers so the ring does not turn under the finger.
    timer_.stop();
    firstFiring_.stop();
    startPoint_ = event->position();
    pressed_ = true;
    following_ = false;
}

void CustomViewGallery::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    const double distance = event->position().x() - startPoint_.x();
    const double across = event->position().y() - startPoint_.y();
    // The vertical check applies only before horizontal following has begun; once following,
    // vertical motion is ignored.
    if (!following_ && std::abs(across) > kFollowDistance &&
        std::abs(across) > std::abs(distance)) {
        // An upright drag is the list's: it scrolls, and the views stay.
        pressed_ = false;
        restartTimer(2000);
        return;
    }
    if (std::abs(distance) > kFollowDistance) {
        following_ = true;
    }
    if (following_) {
        showView(currentIndex_, distance, false);
    }
}

void CustomViewGallery::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        return;
    }
    if (!event->spontaneous()) {
        // Not the hand's: the list around took the press for a scroll.
        pressed_ = false;
        following_ = false;
        // Whatever the drag had shifted slides back to rest.
        showView(currentIndex_, 0, true);
        restartTimer(2000);
        return;
    }
    pressed_ = false;
    const double distance = event->position().x() - startPoint_.x();
    const bool moved = following_;
    following_ = false;
    // A release 80 px left of the press turns to the next view; one 40 px away slides back.
    if (std::abs(distance) > kTurnDistance && views_.size() > 1) {
        // Finger to the left shows the next view.
        turn(distance < 0 ? 1 : -1);
    } else {
        showView(currentIndex_, 0, true);
        // `moved` is true once the drag passed kFollowDistance, even if the finger came back, so
        // such a press is not a tap.
        if (!moved && tapped) {
            tapped();
        }
    }
    restartTimer(2000);
}

void CustomViewGallery::wheelEvent(QWheelEvent* event) {
    const int horizontal = event->angleDelta().x();
    if (horizontal == 0) {
        event->ignore();  // the list behind scrolls
        return;
    }
    // Small steps add up to one notch of 120: three events of −50 reach −150, turn to the next
    // view and reset the count.
    wheelTravel_ += horizontal;
    if (std::abs(wheelTravel_) >= 120) {
        turn(wheelTravel_ < 0 ? 1 : -1);
        wheelTravel_ = 0;
        restartTimer(2000);
    }
}

void CustomViewGallery::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Once views exist, size_ follows the widget and every view is resized and re-placed without
    // motion.
    if (!views_.empty() && size() != size_) {
        size_ = size();
        showView(currentIndex_, 0, false);
    }
}

}  // namespace vexa
