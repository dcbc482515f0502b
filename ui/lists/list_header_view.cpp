/*
 * Draws a pull-to-refresh strip: a label with either an arrow or a spinner to its left. setView
 * stores the state and recentres the label. It also starts or stops an 80 ms timer that steps the
 * spinner, and animates the arrow's turn when the arrow changes between up and down. paintEvent
 * draws only from state_, spinnerStep_ and arrowTurn_. The widget lets mouse events pass through
 * to the list beneath it.
 */
#include "ui/lists/list_header_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <cmath>

namespace vexa {
namespace {

constexpr int kMarkSize = 22;
constexpr int kSpinnerSteps = 12;

}  // namespace

ListHeaderView::ListHeaderView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    textLabel_ = new QLabel(this);
    textLabel_->setAccessibleDescription("list header text");
    textLabel_->setStyleSheet("QLabel { color: #6a6a6a; font-size: 13px; }");
    textLabel_->setGeometry(0, 0, 0, kHeight);
    // The parent must not be null: the strip takes its width from it at construction.
    resize(parent->width(), kHeight);
}

QString ListHeaderView::text() const {
    return textLabel_->text();
}

void ListHeaderView::setView(State state, const QString& text) {
    // Read before state_ is replaced, to tell whether the arrow changes direction.
    const bool arrowWasUp = state_ == kArmed;
    state_ = state;
    // An empty text keeps the previous one, so a bare state change leaves the label's words as
    // they were.
    if (!text.isEmpty()) {
        textLabel_->setText(text);
    }
    textLabel_->adjustSize();
    // Centres label and mark together. With width 320 and a 100-wide label, left is
    // (320-100+22+8)/2 = 125, so the mark and its gap take 95 to 125 and the pair is centred on
    // 160.
    const int left = (width() - textLabel_->width() + kMarkSize + 8) / 2;
    textLabel_->setGeometry(left, 0, textLabel_->width(), kHeight);
    // At most one timer runs: a repeated loading state keeps the running timer, and any other
    // state kills it.
    if (state == kLoading && spinnerTimer_ == 0) {
        spinnerTimer_ = startTimer(80);
    } else if (state != kLoading && spinnerTimer_ != 0) {
        killTimer(spinnerTimer_);
        spinnerTimer_ = 0;
    }
    // The arrow turns over in half a second when it changes direction.
    const bool arrowUp = state == kArmed;
    // After loading, arrowWasUp is false, so going from loading to kArmed animates the turn while
    // going to kAtRest snaps the arrow down.
    if (state != kLoading && arrowUp != arrowWasUp) {
        auto* turn = new QVariantAnimation(this);
        turn->setDuration(500);
        // Starting from the current angle lets a turn reverse part-way without a jump.
        turn->setStartValue(arrowTurn_);
        turn->setEndValue(arrowUp ? 1.0 : 0.0);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            arrowTurn_ = value.toDouble();
            update();
        });
        // The animation deletes itself once it stops.
        turn->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (state != kLoading) {
        arrowTurn_ = arrowUp ? 1.0 : 0.0;
    }
    update();
}

void ListHeaderView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == spinnerTimer_) {
        // Only the spinner's own timer advances the step, which wraps after kSpinnerSteps.
        spinnerStep_ = (spinnerStep_ + 1) % kSpinnerSteps;
        update();
    }
}

void ListHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark is centred 8 px plus half its size to the left of the label, at mid-height.
    const QPointF centre(textLabel_->x() - 8 - kMarkSize / 2.0, height() / 2.0);
    if (state_ == kLoading) {
        for (int i = 0; i < kSpinnerSteps; ++i) {
            const double angle = 2 * M_PI * i / kSpinnerSteps;
            // Steps since spoke i was the newest. The current spoke has age 0 and is fully opaque;
            // the one about to be lit has age 11 and alpha 1/12.
            const int age = (spinnerStep_ - i + kSpinnerSteps) % kSpinnerSteps;
            QColor colour(90, 90, 90);
            colour.setAlphaF(static_cast<float>(1.0 - age / double(kSpinnerSteps)));
            painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.drawLine(centre + direction * 5, centre + direction * 10);
        }
        return;
    }
    // The arrow, pointing down at rest and up when armed.
    painter.translate(centre);
    // arrowTurn_ 0 leaves the arrow pointing down; 1 rotates it 180 degrees to point up.
    painter.rotate(180.0 * arrowTurn_);
    painter.setPen(QPen(QColor(90, 90, 90), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Drawn pointing down, with the head at +9, before the rotation applies.
    painter.drawLine(QPointF(0, -9), QPointF(0, 9));
    QPainterPath head;
    head.moveTo(-5, 4);
    head.lineTo(0, 9);
    head.lineTo(5, 4);
    painter.drawPath(head);
}

}  // namespace vexa
