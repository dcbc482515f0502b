// One row of the catalogue: filter buttons side by side, wider than the screen, moved
// sideways by dragging (a drag that starts on a button does not press it) or by the wheel.
#pragma once

#include <QScrollArea>

namespace vexa {

class CatalogueStrip final : public QScrollArea {
public:
    explicit CatalogueStrip(QWidget* parent);

    // The buttons' container; its children are watched for drags.
    void setButtons(QWidget* buttons);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool dragging_ = false;
    bool pressed_ = false;
    int pressX_ = 0;
    int pressValue_ = 0;
};

}  // namespace vexa
