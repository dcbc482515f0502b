/*
 * Keeps at most one spinner per screen, as a direct child found again by its object name, so the
 * free functions keep no state of their own. createWaitingView adds it stopped and hidden.
 * showWaitingView starts or stops its timer and shows or hides it in the same call. isWaiting
 * reads whether the timer runs. The spinner lets mouse events through to the screen beneath it.
 */
#include "ui/shell/waiting_indicator.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace vexa {
namespace {

constexpr const char* kIndicatorName = "waitingView";
constexpr int kSize = 36;

// Twelve spokes, the brightest one turning once a second.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setObjectName(kIndicatorName);
        setAccessibleName("正在加载");
        setFixedSize(kSize, kSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Twelve steps a second: 1000 / 12 gives 83 ms per step, so the bright spoke goes round in
        // about a second.
        timer_.setInterval(1000 / 12);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
        hide();
    }
    bool animating() const { return timer_.isActive(); }
    void setAnimating(bool on) {
        on ? timer_.start() : timer_.stop();
        setVisible(on);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int spoke = 0; spoke < 12; ++spoke) {
            // Age is how many steps ago this spoke was brightest. At step 2, spoke 2 has age 0 and
            // alpha 255, while spoke 3 has age 11 and alpha 57.
            const int age = (step_ - spoke + 12) % 12;
            painter.setPen(
                QPen(QColor(90, 90, 90, 255 - age * 18), 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(0, -kSize / 4, 0, -kSize / 2 + 3);
            painter.rotate(30);
        }
    }

private:
    QTimer timer_;
    int step_ = 0;
};

Spinner* spinnerOf(const QWidget* screen) {
    return screen != nullptr
               ? screen->findChild<Spinner*>(kIndicatorName, Qt::FindDirectChildrenOnly)
               : nullptr;
}

}  // namespace

void createWaitingView(QWidget* screen, const QPoint& centre) {
    if (screen == nullptr || spinnerOf(screen) != nullptr) {
        return;
    }
    auto* spinner = new Spinner(screen);
    spinner->move(centre - QPoint(kSize / 2, kSize / 2));
}

void showWaitingView(QWidget* screen, bool show) {
    if (Spinner* spinner = spinnerOf(screen)) {
        spinner->setAnimating(show);
        // Raised while shown so it paints over the screen's other children.
        show ? spinner->raise() : spinner->lower();
    }
}

bool isWaiting(const QWidget* screen) {
    const Spinner* spinner = spinnerOf(screen);
    return spinner != nullptr && spinner->animating();
}

}  // namespace vexa

namespace vexa {

void moveWaitingView(QWidget* screen, const QPoint& centre) {
    if (Spinner* spinner = spinnerOf(screen)) {
        spinner->move(centre - QPoint(kSize / 2, kSize / 2));
    }
}

}  // namespace vexa
