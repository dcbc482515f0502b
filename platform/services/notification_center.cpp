/*
 * Keeps observers as shared records in a list under one lock. Posting copies the matching records
 * out and then calls each handler with no list lock held. Each record keeps the ids of the threads
 * that are inside its handler. Removal takes the record out of the list, marks it removed, and
 * then waits until no other thread is inside the handler. An Observation calls removeObserver
 * once, when it is reset, destroyed or overwritten; a move clears the source.
 */
#include "platform/services/notification_center.h"

#include <algorithm>

namespace vexa {

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : center_(other.center_), id_(other.id_) {
    other.center_ = nullptr;
}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(
    Observation&& other) noexcept {
    if (this != &other) {
        reset();
        center_ = other.center_;
        id_ = other.id_;
        other.center_ = nullptr;
    }
    return *this;
}

void NotificationCenter::Observation::reset() {
    if (center_ != nullptr) {
        NotificationCenter* center = center_;
        // Cleared before the call, so a later reset or the destructor does nothing.
        center_ = nullptr;
        center->removeObserver(id_);
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observations held by other objects with static lifetime may be
    // released after this one would have been, during exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Observation NotificationCenter::addObserver(std::string name, Handler handler,
                                                                const void* object) {
    std::lock_guard lock(observersLock_);
    std::uint64_t id = nextId_++;
    observers_.push_back(
        std::make_shared<Observer>(id, std::move(name), object, std::move(handler)));
    return Observation(this, id);
}

void NotificationCenter::postNotificationName(const std::string& name, const void* object,
                                              std::optional<NotificationPayload> userInfo) {
    // Delivering from a snapshot lets handlers add and remove observers (and post) without
    // holding the list lock, which would deadlock or invalidate the walk.
    std::vector<std::shared_ptr<Observer>> receivers;
    {
        std::lock_guard lock(observersLock_);
        for (const auto& observer : observers_) {
            // An observer without an object hears every sender. For example, a post with a null
            // object reaches only observers without an object, while a post from X reaches those
            // and X's own observers.
            if (observer->name == name &&
                (observer->object == nullptr || observer->object == object)) {
                receivers.push_back(observer);
            }
        }
    }
    Notification notification{name, object, std::move(userInfo)};
    for (const auto& observer : receivers) {
        deliver(*observer, notification);
    }
}

void NotificationCenter::deliver(Observer& observer, const Notification& notification) {
    std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(observer.stateLock);
        // Skips an observer that was removed after the snapshot was taken. Both the check and the
        // push happen under its state lock, so removal sees either no entry or this thread's
        // entry.
        if (observer.removed) {
            return;
        }
        // The same thread can be added twice when a handler posts its own name; each exit erases
        // one entry.
        observer.running.push_back(self);
    }
    struct LeaveHandler {
        Observer& observer;
        std::thread::id self;
        // Runs on return and on throw, so a removal that is waiting always wakes when the handler
        // leaves.
        ~LeaveHandler() {
            std::lock_guard lock(observer.stateLock);
            observer.running.erase(
                std::find(observer.running.begin(), observer.running.end(), self));
            observer.idle.notify_all();
        }
    } leave{observer, self};
    observer.handler(notification);
}

void NotificationCenter::removeObserver(std::uint64_t id) {
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard lock(observersLock_);
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [id](const auto& entry) { return entry->id == id; });
        if (it == observers_.end()) {
            // An unknown id, or one already removed, is ignored.
            return;
        }
        observer = *it;
        observers_.erase(it);
    }
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(observer->stateLock);
    observer->removed = true;
    // Passes once every entry is this thread. For example, running {self} passes at once, while
    // {self, other} waits for other to leave.
    observer->idle.wait(lock, [&] {
        return std::all_of(observer->running.begin(), observer->running.end(),
                           [self](std::thread::id thread) { return thread == self; });
    });
}

}  // namespace vexa
