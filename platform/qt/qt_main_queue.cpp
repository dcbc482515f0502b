/*
 * Runs posted work and timers on the GUI thread by queueing calls to one QObject that lives there.
 * Timer ids are handed out under a lock from any thread, but each QTimer is made later on the GUI
 * thread. A shared entry with a cancelled flag lets cancelTimer win whether it comes before the
 * timer exists, while it waits, or between firings. Deleting the context object drops undelivered
 * posts along with the timers parented to it.
 */
#include "platform/qt/qt_main_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace vexa {

QtMainQueue::QtMainQueue() : context_(new QObject) {}

QtMainQueue::~QtMainQueue() {
    delete context_;  // queued calls not yet delivered go with it
}

void QtMainQueue::post(Work work) {
    // The call is queued even when posted from the GUI thread itself, so the work never runs
    // inside the caller.
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

MainQueue::TimerId QtMainQueue::scheduleTimer(std::chrono::milliseconds firstDelay,
                                              std::chrono::milliseconds repeatInterval,
                                              Work action) {
    TimerId id = 0;
    {
        std::lock_guard lock(lock_);
        id = nextTimerId_++;
        timers_[id] = std::make_shared<TimerEntry>();
    }
    // A QTimer belongs to the thread that makes it, so it is made on the GUI thread.
    post([this, id, firstDelay, repeatInterval, action = std::move(action)]() mutable {
        startTimerOnMain(id, firstDelay, repeatInterval, std::move(action));
    });
    return id;
}

bool QtMainQueue::stillScheduled(TimerId id) {
    std::lock_guard lock(lock_);
    const auto entry = timers_.find(id);
    return entry != timers_.end() && !entry->second->cancelled;
}

void QtMainQueue::startTimerOnMain(TimerId id, std::chrono::milliseconds firstDelay,
                                   std::chrono::milliseconds repeatInterval, Work action) {
    std::shared_ptr<TimerEntry> entry;
    {
        std::lock_guard lock(lock_);
        const auto found = timers_.find(id);
        // Cancelled before it could start, so no QTimer is ever made.
        if (found == timers_.end() || found->second->cancelled) {
            timers_.erase(id);
            return;
        }
        entry = found->second;
    }
    auto* timer = new QTimer(context_);
    entry->qtimer = timer;
    timer->setSingleShot(true);
    timer->setInterval(firstDelay);
    QObject::connect(timer, &QTimer::timeout, context_,
                     [this, id, timer, repeatInterval, action = std::move(action)] {
                         // Drops a timeout that was already queued when cancelTimer ran on another
                         // thread.
                         if (!stillScheduled(id)) {
                             return;
                         }
                         // The first firing comes after firstDelay; a repeating timer then
                         // switches to repeatInterval, for example 0 ms first and then every 1000
                         // ms. A one-shot timer frees its id first, and either way this happens
                         // before action runs, so action may cancel or reschedule without a
                         // conflict.
                         if (repeatInterval.count() > 0) {
                             timer->setSingleShot(false);
                             timer->setInterval(repeatInterval);
                             timer->start();
                         } else {
                             cancelTimer(id);
                         }
                         action();
                     });
    timer->start();
}

void QtMainQueue::cancelTimer(TimerId timer) {
    std::shared_ptr<TimerEntry> entry;
    {
        std::lock_guard lock(lock_);
        const auto found = timers_.find(timer);
        if (found == timers_.end()) {
            return;
        }
        found->second->cancelled = true;
        entry = found->second;
        timers_.erase(found);
    }
    // The QTimer is deleted on the GUI thread. If it has not been made yet, startTimerOnMain finds
    // no entry and stops.
    post([entry] {
        if (entry->qtimer) {
            entry->qtimer->deleteLater();
        }
    });
}

bool QtMainQueue::isMainThread() const {
    return QThread::currentThread() == context_->thread();
}

}  // namespace vexa
