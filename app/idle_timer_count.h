// The count of activities that need the screen kept awake (downloads, playback). While it is
// above 0 the platform's idle screen lock is held off.
#pragma once

#include <functional>
#include <mutex>

namespace vexa {

class IdleTimerCount {
public:
    // Told whether the screen must stay awake, each time that changes; called on the thread
    // that changed the count, with no lock of this class held.
    using KeepAwake = std::function<void(bool awake)>;

    explicit IdleTimerCount(KeepAwake keepAwake) : keepAwake_(std::move(keepAwake)) {}

    // Stores `count`, or 0 when it is negative. Any thread.
    void setIdleTimerCount(int count);
    // Adds `delta` to the count, as the download manager does when its work starts and ends.
    void change(int delta);
    int idleTimerCount() const;

private:
    void apply(int count);

    const KeepAwake keepAwake_;
    // Serialises changes, so the platform hears them in the order the count took them.
    std::mutex changeLock_;
    mutable std::mutex lock_;
    int count_ = 0;       // guarded by lock_
    bool awake_ = false;  // guarded by changeLock_
};

}  // namespace vexa
