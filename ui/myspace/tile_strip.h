// One section's strip in my space: tiles side by side, moved sideways by dragging or the
// wheel. The strip follows the press as the lists do: a press that moves scrolls, one that
// stays taps its tile or, after a second, holds it.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace vexa {

class ListRow;

class TileStrip final : public QWidget {
public:
    static constexpr int kHeight = 140;

    // `section` is the strip's tag: the list its tiles belong to.
    TileStrip(int section, QWidget* parent);

    // The tiles' parent; tiles with a positive tag are laid out.
    QWidget* content() const { return content_; }
    void addTile(QWidget* tile, int tag);
    std::vector<QWidget*> tiles() const;
    // Removes every child of the content (tiles and the empty label).
    void clear();
    // Left to right from x 5, 5 apart, at y 5; moving in half a second when animated.
    void relayout(bool animated);
    int offset() const { return offset_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollTo(int x);
    ListRow* tileAt(const QPoint& point) const;

    QWidget* content_;
    int contentWidth_ = 0;
    int offset_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    bool held_ = false;
    QPointF pressPos_;
    int pressOffset_ = 0;
    QPointer<ListRow> pressedTile_;
    QTimer longPress_;
};

}  // namespace vexa
