// The strip above and below a list: an arrow, a spinner and a text, in one of three states.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace vexa {

class ListHeaderView final : public QWidget {
public:
    enum State {
        kArmed = 0,    // arrow up: "release to refresh" above, "pull for more" below
        kAtRest = 1,   // arrow down: "pull to refresh"
        kLoading = 2,  // spinner
    };
    static constexpr int kHeight = 50;

    explicit ListHeaderView(QWidget* parent);

    // Stores the state, shows the arrow or the spinner, and the text when one is given.
    void setView(State state, const QString& text = {});
    State state() const { return state_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QLabel* textLabel_;
    State state_ = kAtRest;
    int spinnerTimer_ = 0;
    int spinnerStep_ = 0;
    double arrowTurn_ = 0;  // 0: down, 1: up; animated between them
};

}  // namespace vexa
