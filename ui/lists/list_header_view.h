// The strip above and below a list: an arrow, a spinner and a text, in one of three states.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace vexa {

// What the strips say, as a list pulled down or up passes through its states.
inline constexpr const char* kRefreshAtRest = "下拉可以刷新";
inline constexpr const char* kRefreshArmed = "松开即可刷新";
inline constexpr const char* kRefreshing = "正在刷新";
inline constexpr const char* kMoreAtRest = "上拉显示更多";
inline constexpr const char* kLoadingMore = "正在显示更多";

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
