#include "engine/subtitle/subtitle_player.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"

namespace {

// Far beyond any media, and small enough for whole seconds to fit any integer type.
constexpr double kMaxClockSeconds = 1e9;

}  // namespace

// Between two reports the clock runs on by the monotonic clock (times the owner's rate), so
// entries are placed more finely than the owner's once-a-second report.
struct SubtitlePlayer : SubtitleClock {
    SubtitlePlayer() { os_mutex_init(&lock); }
    ~SubtitlePlayer() override { os_mutex_destroy(&lock); }

    bool Ended() override { return false; }  // ends only by subtitle_player_close
    bool Paused() override {
        OsMutexLock hold(&lock);
        return paused;
    }
    double Now() override {
        OsMutexLock hold(&lock);
        if (!clock_set) {
            return 0;
        }
        // 0 means "not started" to the display thread.
        return std::max(clock_seconds + ElapsedLocked(), 1e-6);
    }
    double Rate() override {
        OsMutexLock hold(&lock);
        return rate;
    }
    // Media seconds since the last report or resume; caller holds lock.
    double ElapsedLocked() const {
        return paused ? 0 : static_cast<double>(os_clock_us() - synced_at_us) / 1e6 * rate;
    }
    bool ResyncPending() override {
        OsMutexLock hold(&lock);
        return resync_pending;
    }
    WakeSignal* Changes() override { return changes.get(); }
    bool TakeResync(int64_t* position_seconds) override {
        OsMutexLock hold(&lock);
        if (!resync_pending) {
            return false;
        }
        resync_pending = false;
        *position_seconds = resync_position;
        return true;
    }

    pthread_mutex_t lock;
    bool paused = false;                       // guarded by lock
    bool clock_set = false;                    // guarded by lock
    bool clock_started = false;                // guarded by lock
    double clock_seconds = 0;                  // guarded by lock
    uint64_t synced_at_us = 0;                 // guarded by lock
    double rate = 1.0;                         // guarded by lock
    bool resync_pending = false;               // guarded by lock
    int64_t resync_position = 0;               // guarded by lock
    std::unique_ptr<SubtitleDisplay> display;  // owned by the caller's thread
    // Rung by every call that changes what the display thread waits for.
    const RefPtr<WakeSignal> changes{new WakeSignal};
};

SubtitlePlayer* subtitle_player_open(const char* path, double start_seconds,
                                     SubtitleTarget* target) {
    if (path == nullptr || target == nullptr) {
        return nullptr;
    }
    auto* player = new SubtitlePlayer();
    player->display =
        SubtitleDisplay::StartFile(path, std::max(start_seconds, 0.0), player, target);
    if (player->display == nullptr) {
        delete player;
        return nullptr;
    }
    return player;
}

int subtitle_player_sync_clock(SubtitlePlayer* player, double seconds, int start_flag) {
    if (player == nullptr || !std::isfinite(seconds)) {
        return 0;
    }
    OsMutexLock hold(&player->lock);
    player->clock_seconds = std::clamp(seconds, 0.0, kMaxClockSeconds);
    player->clock_set = true;
    player->synced_at_us = os_clock_us();
    if (start_flag != 1) {
        return 0;
    }
    player->resync_pending = true;
    player->resync_position = static_cast<int64_t>(player->clock_seconds);
    player->changes->Ring();
    if (player->clock_started) {
        return 0;
    }
    player->clock_started = true;
    return 1;
}

void subtitle_player_set_rate(SubtitlePlayer* player, double rate) {
    if (player == nullptr || !std::isfinite(rate) || rate <= 0) {
        return;
    }
    OsMutexLock hold(&player->lock);
    // The clock runs on from where it stands, at the new rate.
    if (player->clock_set) {
        player->clock_seconds =
            std::min(player->clock_seconds + player->ElapsedLocked(), kMaxClockSeconds);
    }
    player->synced_at_us = os_clock_us();
    player->rate = rate;
    player->changes->Ring();
}

void subtitle_player_play(SubtitlePlayer* player) {
    if (player == nullptr) {
        return;
    }
    OsMutexLock hold(&player->lock);
    player->paused = false;
    player->synced_at_us = os_clock_us();
    player->changes->Ring();
}

void subtitle_player_pause(SubtitlePlayer* player) {
    if (player == nullptr) {
        return;
    }
    OsMutexLock hold(&player->lock);
    if (player->clock_set) {
        player->clock_seconds += player->ElapsedLocked();
    }
    player->paused = true;
    player->changes->Ring();
}

void subtitle_player_close(SubtitlePlayer* player) {
    if (player == nullptr) {
        return;
    }
    player->display.reset();
    delete player;
}
