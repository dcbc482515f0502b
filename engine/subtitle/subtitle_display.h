// The subtitle display thread: hands each entry's text to the interface when the clock of
// the media reaches the entry, from a subtitle file or from a subtitle stream's packets.
//
// Whoever plays the media drives it through SubtitleClock (the player core's position
// clock, or the outside clock of the subtitle-only player) and, for a stream inside the
// media, through SubtitlePacketFeed (the core's subtitle packet queue). The display thread
// calls both; their answers come from atomics or the implementer's own locks.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/wake_signal.h"
#include "engine/subtitle/subtitle_entry.h"
#include "engine/subtitle/subtitle_packet.h"

// Receives the texts. Called on the display thread; the receiver hands the call to its own
// thread without waiting. A text of one space clears what is shown.
class SubtitleTarget {
public:
    virtual ~SubtitleTarget() = default;
    virtual void showSubtitle(const std::string& text, int duration_ms) = 0;
    // Told on the display thread as it begins a wait that only a ring of the clock's `changes`
    // past `seen` ends (paused, or a seek under way): until then nothing more shows, so a test
    // can look at that point instead of sleeping.
    virtual void displayWaits(WakeSignal& /*changes*/, uint64_t /*seen*/) {}
};

class SubtitleClock {
public:
    virtual ~SubtitleClock() = default;
    // The media ended or is closing: the display thread ends.
    virtual bool Ended() = 0;
    virtual bool Paused() = 0;
    // Media time in seconds; 0 while the clock has not started.
    virtual double Now() = 0;
    // Media seconds per wall second: the waits for entries and the times they show are
    // that much shorter. A change of it rings Changes().
    virtual double Rate() { return 1.0; }
    // File subtitles re-anchor on request (after seeks and resumes): whether one is pending,
    // and taking it (its position in whole seconds), which clears it.
    virtual bool ResyncPending() = 0;
    virtual bool TakeResync(int64_t* position_seconds) = 0;
    // Rung whenever an answer above changes (a pause or resume, a resync, the rate, the end) and,
    // for a core that also feeds packets, when its seek request or abort changes: the display
    // thread sleeps on it until the next entry is due instead of looking every few ms. It
    // outlives the display.
    virtual WakeSignal* Changes() = 0;
};

struct SubtitlePacket {
    std::string data;
    double start = 0;     // seconds; 0 without a time stamp
    double duration = 0;  // seconds; 0 when unknown
};

class SubtitlePacketFeed {
public:
    enum class Take { kPacket, kFlush, kClosed };
    virtual ~SubtitlePacketFeed() = default;
    // The next packet, waiting for one. kFlush marks a seek; kClosed (the queue was aborted)
    // ends the display thread.
    virtual Take Next(SubtitlePacket* packet) = 0;
    virtual bool SeekPending() = 0;
    virtual bool Aborted() = 0;
};

class SubtitleDisplay {
public:
    static constexpr int kClearDurationMs = 2000;
    static constexpr int kDefaultDurationMs = 2000;

    // File subtitles: the thread loads `path`, then shows its entries from
    // `start_seconds` (the media's start position plus its start offset) on. A file that
    // does not load ends the thread quietly. Null when the thread cannot start.
    static std::unique_ptr<SubtitleDisplay> StartFile(const std::string& path, double start_seconds,
                                                      SubtitleClock* clock, SubtitleTarget* target);
    // Subtitles of a stream inside the media, taken from `feed`.
    static std::unique_ptr<SubtitleDisplay> StartEmbedded(SubtitlePacketKind kind,
                                                          SubtitlePacketFeed* feed,
                                                          SubtitleClock* clock,
                                                          SubtitleTarget* target);

    // Stops the thread and waits for it. A feed must have been aborted first, so that a
    // thread waiting for a packet returns.
    ~SubtitleDisplay();
    SubtitleDisplay(const SubtitleDisplay&) = delete;
    SubtitleDisplay& operator=(const SubtitleDisplay&) = delete;

    // The thread ended by itself (entries used up, no file, the clock ended, feed closed). It
    // rings the clock's Changes() as it ends.
    bool finished() const { return finished_.load(); }

private:
    SubtitleDisplay() = default;
    bool Launch();
    static void* Main(void* self);
    void RunFile();
    void RunEmbedded();
    bool Halted();
    bool ShouldStopWaiting();
    // Sleeps until the clock's doorbell rings past seen (timeout_ms < 0: no time-out).
    void WaitForChange(uint64_t seen, int timeout_ms);
    // Delivers text once the clock reaches start; before the clock has started,
    // not_started_clock stands in for it.
    void Show(const std::string& text, double duration, double start, double not_started_clock);
    void Deliver(const std::string& text, int duration_ms);
    size_t FirstEntryAfter(int64_t position_seconds) const;

    // Set before the thread starts, read-only afterwards.
    std::string path_;
    double start_seconds_ = 0;
    SubtitlePacketKind kind_ = SubtitlePacketKind::kNone;
    SubtitlePacketFeed* feed_ = nullptr;
    SubtitleClock* clock_ = nullptr;
    SubtitleTarget* target_ = nullptr;
    pthread_t thread_{};
    bool started_ = false;

    SubtitleTrack track_;  // owned by the display thread

    std::atomic<bool> stop_{false};      // set by the owner, read by the display thread
    std::atomic<bool> finished_{false};  // set by the display thread as it ends
};
