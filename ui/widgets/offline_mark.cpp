/*
 * Shows a small translucent label in the bottom-left corner of its parent, telling how long ago
 * the oldest kept answer was fetched. The text refreshes each minute while the label shows.
 * keptFrom keeps the earliest time seen until clear resets it, stops the timer and hides the
 * label. showAge formats the age, resizes the label to its text and places it, and the event
 * filter places it again on every parent resize.
 */
#include "ui/widgets/offline_mark.h"

#include <QEvent>

namespace vexa {
namespace {

constexpr int kMargin = 8;
constexpr std::chrono::minutes kTick{1};

}  // namespace

OfflineMark::OfflineMark(QWidget* over) : QLabel(over) {
    setAccessibleDescription("offline mark");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "QLabel { background: rgba(0, 0, 0, 160); color: white; border-radius: 4px;"
        " padding: 2px 8px; font-size: 12px; }");
    tick_.setInterval(kTick);
    connect(&tick_, &QTimer::timeout, this, [this] { showAge(); });
    over->installEventFilter(this);
    hide();
}

void OfflineMark::clear() {
    oldest_.reset();
    tick_.stop();
    hide();
}

void OfflineMark::keptFrom(std::chrono::system_clock::time_point fetchedAt) {
    // An answer fetched 2 hours ago followed by one fetched 5 minutes ago leaves the 2-hour time.
    if (!oldest_ || fetchedAt < *oldest_) {
        oldest_ = fetchedAt;
    }
    showAge();
    tick_.start();
    show();
    raise();
}

QString OfflineMark::ageText(std::chrono::seconds age) {
    using namespace std::chrono;
    if (age < minutes(1)) {
        return "刚刚更新";
    }
    if (age < hours(1)) {
        // duration_cast truncates, so 119 seconds reads as 1 minute.
        return QString("%1分钟前更新").arg(duration_cast<minutes>(age).count());
    }
    if (age < hours(24)) {
        return QString("%1小时前更新").arg(duration_cast<hours>(age).count());
    }
    // Days are whole hours divided by 24, so 50 hours gives 2.
    return QString("%1天前更新").arg(duration_cast<hours>(age).count() / 24);
}

void OfflineMark::showAge() {
    if (!oldest_) {
        return;
    }
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now() - *oldest_);
    setText("离线 · " + ageText(age));
    // The label is sized before place, which reads height().
    adjustSize();
    place();
}

void OfflineMark::place() {
    const QWidget* over = parentWidget();
    // A parent 300 px tall and a label 20 px tall give y = 272.
    move(kMargin, over->height() - height() - kMargin);
}

bool OfflineMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

}  // namespace vexa
