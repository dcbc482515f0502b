// The main queue of the app: work and timers on the Qt GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <mutex>

#include "platform/services/main_queue.h"

class QTimer;

namespace vexa {

class QtMainQueue final : public MainQueue {
public:
    // Make it on the GUI thread, after the QApplication; it must outlive everything that
    // posts to it.
    QtMainQueue();
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(Work work) override;
    TimerId scheduleTimer(std::chrono::milliseconds firstDelay,
                          std::chrono::milliseconds repeatInterval, Work action) override;
    void cancelTimer(TimerId timer) override;
    bool isMainThread() const override;

private:
    struct TimerEntry {
        bool cancelled = false;   // guarded by QtMainQueue::lock_
        QPointer<QTimer> qtimer;  // GUI thread only
    };

    void startTimerOnMain(TimerId id, std::chrono::milliseconds firstDelay,
                          std::chrono::milliseconds repeatInterval, Work action);
    bool stillScheduled(TimerId id);

    QObject* const context_;  // lives on the GUI thread; queued calls are delivered through it
    std::mutex lock_;
    std::map<TimerId, std::shared_ptr<TimerEntry>> timers_;  // guarded by lock_
    TimerId nextTimerId_ = 1;                                // guarded by lock_
};

}  // namespace vexa
