// The mark over what a screen shows from an earlier visit because the portal cannot be
// reached: "离线" and how old that is ("3小时前更新"). It sits in the bottom left corner of
// the widget it is made on (a screen's list), over the rows' pictures rather than their texts
// and buttons, lets presses and drags through to them, and keeps its age current while it
// shows.
#pragma once

#include <QLabel>
#include <QTimer>
#include <chrono>
#include <optional>

namespace vexa {

class OfflineMark final : public QLabel {
public:
    explicit OfflineMark(QWidget* over);

    // A load starts: the mark goes until one of its answers comes from the cache.
    void clear();
    // An answer of the load was kept from `fetchedAt`; the mark tells the oldest.
    void keptFrom(std::chrono::system_clock::time_point fetchedAt);

    // "刚刚更新" under a minute, then "5分钟前更新", "3小时前更新", "2天前更新".
    static QString ageText(std::chrono::seconds age);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showAge();
    void place();

    std::optional<std::chrono::system_clock::time_point> oldest_;
    QTimer tick_;  // the age's next minute
};

}  // namespace vexa
