// A transparent backdrop behind a fold-out panel: it draws nothing and turns a touch that
// ends on it into an action (closing the panel).
#pragma once

#include <QWidget>
#include <functional>

namespace vexa {

class ClearView final : public QWidget {
public:
    explicit ClearView(QWidget* parent) : QWidget(parent) {}

    std::function<void()> action;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace vexa
