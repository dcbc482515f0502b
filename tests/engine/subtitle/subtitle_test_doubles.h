// A clock, a packet feed and a target for driving the subtitle display thread in tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/os_time.h"
#include "engine/subtitle/subtitle_display.h"

namespace vexa::test {

// Media time runs with the monotonic clock from `start` on; Jump moves it (a seek), and
// asks for a resynchronisation when told to.
class TestSubtitleClock : public SubtitleClock {
public:
    explicit TestSubtitleClock(double start) { Jump(start, false); }

    void Jump(double seconds, bool resync) {
        std::lock_guard hold(lock_);
        base_ = seconds;
        anchor_us_ = os_clock_us();
        if (resync) {
            resync_ = true;
            resync_position_ = static_cast<int64_t>(seconds);
        }
        changes_->Ring();
    }
    void End() {
        std::lock_guard hold(lock_);
        ended_ = true;
        changes_->Ring();
    }

    bool Ended() override {
        std::lock_guard hold(lock_);
        return ended_;
    }
    bool Paused() override { return false; }
    double Now() override {
        std::lock_guard hold(lock_);
        ++looks_;
        looked_.notify_all();
        return base_ + (os_clock_us() - anchor_us_) / 1e6;
    }
    // Waits (up to 30 s) until the time was asked `count` times: the display thread asks just
    // before it waits for an entry, having noted the doorbell's count.
    bool WaitForLooks(size_t count) {
        std::unique_lock hold(lock_);
        return looked_.wait_for(hold, std::chrono::seconds(30), [&] { return looks_ >= count; });
    }
    bool ResyncPending() override {
        std::lock_guard hold(lock_);
        return resync_;
    }
    WakeSignal* Changes() override { return changes_.get(); }
    bool TakeResync(int64_t* position_seconds) override {
        std::lock_guard hold(lock_);
        if (!resync_) {
            return false;
        }
        resync_ = false;
        *position_seconds = resync_position_;
        return true;
    }

private:
    std::mutex lock_;
    double base_ = 0;              // guarded by lock_
    uint64_t anchor_us_ = 0;       // guarded by lock_
    bool ended_ = false;           // guarded by lock_
    bool resync_ = false;          // guarded by lock_
    int64_t resync_position_ = 0;  // guarded by lock_
    size_t looks_ = 0;             // guarded by lock_
    std::condition_variable looked_;
    const RefPtr<WakeSignal> changes_{new WakeSignal};
};

struct Delivery {
    std::string text;
    int duration_ms = 0;
    double clock = 0;  // the media clock when it arrived
};

// Records what is shown, with the clock at the time.
class RecordingTarget : public SubtitleTarget {
public:
    explicit RecordingTarget(SubtitleClock* clock) : clock_(clock) {}

    void showSubtitle(const std::string& text, int duration_ms) override {
        const double now = clock_ != nullptr ? clock_->Now() : 0;
        std::lock_guard hold(lock_);
        deliveries_.push_back({text, duration_ms, now});
        changed_.notify_all();
    }
    // Waits (up to 30 s) until `count` texts arrived; answers what arrived.
    std::vector<Delivery> WaitFor(size_t count) {
        std::unique_lock hold(lock_);
        changed_.wait_for(hold, std::chrono::seconds(30),
                          [&] { return deliveries_.size() >= count; });
        return deliveries_;
    }
    std::vector<Delivery> Taken() {
        std::lock_guard hold(lock_);
        return deliveries_;
    }
    void displayWaits(WakeSignal& changes, uint64_t seen) override {
        std::lock_guard hold(lock_);
        changes_ = &changes;
        waited_past_ = seen;
        changed_.notify_all();
    }
    // Waits (up to 30 s) until the display thread waits with no time-out having seen every
    // ring of its clock's doorbell so far: it has looked at all that changed.
    bool WaitForParked() {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(30), [&] {
            return changes_ != nullptr && waited_past_ == changes_->Count();
        });
    }

private:
    SubtitleClock* clock_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;  // guarded by lock_
    WakeSignal* changes_ = nullptr;     // guarded by lock_; outlives the display
    uint64_t waited_past_ = 0;          // guarded by lock_
};

// Hands out a fixed list of packets (an empty `data` with start -1 stands for a flush), then
// waits until closed.
class ListFeed : public SubtitlePacketFeed {
public:
    explicit ListFeed(std::vector<SubtitlePacket> packets)
        : packets_(packets.begin(), packets.end()) {}

    Take Next(SubtitlePacket* packet) override {
        std::unique_lock hold(lock_);
        changed_.wait(hold, [&] { return closed_ || !packets_.empty(); });
        if (packets_.empty()) {
            return Take::kClosed;
        }
        *packet = packets_.front();
        packets_.pop_front();
        return packet->start < 0 ? Take::kFlush : Take::kPacket;
    }
    bool SeekPending() override { return false; }
    bool Aborted() override {
        std::lock_guard hold(lock_);
        return closed_;
    }
    void Close() {
        std::lock_guard hold(lock_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SubtitlePacket> packets_;  // guarded by lock_
    bool closed_ = false;                 // guarded by lock_
};

}  // namespace vexa::test
