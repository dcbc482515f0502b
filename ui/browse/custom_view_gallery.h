// A horizontal ring of same-sized views, one in sight: it moves on by itself every five
// seconds, follows a horizontal drag, and turns to the next or previous view when the drag
// went far enough. The horizontal wheel turns it too.
#pragma once

#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace vexa {

class CustomViewGallery final : public QWidget {
public:
    static constexpr int kFollowDistance = 10;  // a drag up to this does not move the views
    static constexpr int kTurnDistance = 60;    // a drag beyond this turns the ring
    static constexpr int kIntervalMs = 5000;

    explicit CustomViewGallery(QWidget* parent);

    // Takes the views (reparented here), the size of one, and what to call when the current
    // view changes; (re)starts the rotation, first after four seconds.
    void initWithViews(std::vector<QWidget*> views, std::function<void()> action, QSize size);
    void showView(int index, double offsetX, bool animation);
    void autoChangeIndex();
    void stopTimer() { timer_.stop(); }
    int getCurrentIndex() const { return currentIndex_; }
    const std::vector<QWidget*>& views() const { return views_; }

    // A press that ended where it started.
    std::function<void()> tapped;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restartTimer(int firstMs);
    void turn(int step);

    std::vector<QWidget*> views_;
    std::function<void()> action_;
    QSize size_;
    QTimer timer_;
    QTimer firstFiring_;
    QPointF startPoint_;
    bool pressed_ = false;
    bool following_ = false;
    int currentIndex_ = 0;
    int wheelTravel_ = 0;
};

}  // namespace vexa
