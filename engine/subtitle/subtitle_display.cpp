#include "engine/subtitle/subtitle_display.h"

#include <algorithm>
#include <cmath>

#include "engine/base/os_thread.h"
#include "engine/base/os_time.h"
#include "engine/subtitle/subtitle_loader.h"
#include "engine/subtitle/subtitle_text_cleanup.h"

namespace {

const std::string kClearText = " ";
// Times from a file or a stream can be absurd; these keep the conversions in range.
constexpr double kLongestWaitSeconds = 1e6;   // one wait at most; it is taken again after it
constexpr double kLongestDuration = 2000000;  // seconds, fits in milliseconds as an int

}  // namespace

std::unique_ptr<SubtitleDisplay> SubtitleDisplay::StartFile(const std::string& path,
                                                            double start_seconds,
                                                            SubtitleClock* clock,
                                                            SubtitleTarget* target) {
    std::unique_ptr<SubtitleDisplay> display(new SubtitleDisplay());
    display->path_ = path;
    display->start_seconds_ = start_seconds;
    display->clock_ = clock;
    display->target_ = target;
    return display->Launch() ? std::move(display) : nullptr;
}

std::unique_ptr<SubtitleDisplay> SubtitleDisplay::StartEmbedded(SubtitlePacketKind kind,
                                                                SubtitlePacketFeed* feed,
                                                                SubtitleClock* clock,
                                                                SubtitleTarget* target) {
    std::unique_ptr<SubtitleDisplay> display(new SubtitleDisplay());
    display->kind_ = kind;
    display->feed_ = feed;
    display->clock_ = clock;
    display->target_ = target;
    return display->Launch() ? std::move(display) : nullptr;
}

bool SubtitleDisplay::Launch() {
    started_ = os_thread_create(&thread_, &SubtitleDisplay::Main, this) == 0;
    return started_;
}

SubtitleDisplay::~SubtitleDisplay() {
    stop_.store(true);
    if (clock_ != nullptr) {
        clock_->Changes()->Ring();
    }
    if (started_) {
        os_thread_join(thread_, nullptr);
    }
}

void* SubtitleDisplay::Main(void* self) {
    auto* display = static_cast<SubtitleDisplay*>(self);
    if (display->feed_ != nullptr) {
        display->RunEmbedded();
    } else {
        display->RunFile();
    }
    display->finished_.store(true);
    // Whoever waits on the clock's doorbell for the end looks again.
    if (display->clock_ != nullptr) {
        display->clock_->Changes()->Ring();
    }
    return nullptr;
}

bool SubtitleDisplay::Halted() {
    return stop_.load() || clock_->Ended();
}

bool SubtitleDisplay::ShouldStopWaiting() {
    if (Halted()) {
        return true;
    }
    if (feed_ != nullptr) {
        return feed_->Aborted() || feed_->SeekPending();
    }
    return clock_->ResyncPending();
}

void SubtitleDisplay::WaitForChange(uint64_t seen, int timeout_ms) {
    if (timeout_ms < 0) {
        target_->displayWaits(*clock_->Changes(), seen);
    }
    clock_->Changes()->WaitPast(seen, timeout_ms);
}

void SubtitleDisplay::Deliver(const std::string& text, int duration_ms) {
    target_->showSubtitle(text, duration_ms);
}

// Waits until the entry is due, then delivers it unless what it was waiting for changed
// meanwhile. The time left is taken from the clock afresh after every change: a pause holds
// the entry, and the wait goes on from where the clock stands once playback resumes. Entry
// times are media times: at another rate than 1 the waits and the time an entry shows are
// wall times that much shorter or longer.
void SubtitleDisplay::Show(const std::string& text, double duration, double start,
                           double not_started_clock) {
    double rate = 1.0;
    for (;;) {
        const uint64_t seen = clock_->Changes()->Count();
        if (ShouldStopWaiting()) {
            break;
        }
        if (clock_->Paused()) {
            WaitForChange(seen, -1);
            continue;
        }
        const double now = clock_->Now();
        rate = clock_->Rate();
        const double ahead = start - (now != 0 ? now : not_started_clock);
        if (ahead <= 0) {
            break;
        }
        // Rounded up, so the entry is never shown before it is due.
        WaitForChange(
            seen, static_cast<int>(std::ceil(std::min(ahead / rate, kLongestWaitSeconds) * 1000)));
    }
    // A stale entry is not shown after a seek: the seek's clearing text follows instead.
    if (ShouldStopWaiting() || text.empty()) {
        return;
    }
    Deliver(text,
            duration > 0
                ? static_cast<int>(std::lround(std::min(duration / rate, kLongestDuration) * 1000))
                : kDefaultDurationMs);
}

size_t SubtitleDisplay::FirstEntryAfter(int64_t position_seconds) const {
    const int64_t position_us = position_seconds * 1000000;
    for (size_t i = 0; i < track_.entries.size(); ++i) {
        const SubtitleEntry& entry = track_.entries[i];
        if (entry.start_us > position_us ||
            (entry.end_us > entry.start_us && entry.end_us > position_us)) {
            return i;
        }
    }
    return track_.entries.size();
}

void SubtitleDisplay::RunFile() {
    if (LoadSubtitleFile(path_, &track_) != SubtitleLoadStatus::kOk) {
        return;
    }
    double reference = start_seconds_;
    size_t next = 0;
    while (!Halted()) {
        const uint64_t seen = clock_->Changes()->Count();
        if (clock_->Paused()) {
            WaitForChange(seen, -1);
            continue;
        }
        int64_t resync_position = 0;
        if (clock_->TakeResync(&resync_position)) {
            Deliver(kClearText, kClearDurationMs);
            reference = static_cast<double>(resync_position);
            next = FirstEntryAfter(resync_position);
        }
        // The entries are used up: nothing shows any more, even after a seek back.
        if (next >= track_.entries.size()) {
            break;
        }
        const SubtitleEntry& entry = track_.entries[next++];
        const double start = entry.start_us / 1e6;
        const double end = entry.end_us / 1e6;
        const bool has_end = entry.end_us > entry.start_us;
        if (entry.text.empty() || entry.start_us < 0) {
            continue;
        }
        if (reference > 0 && (has_end ? reference > end : reference > start)) {
            continue;
        }
        const double duration = entry.end_us >= 0 && has_end ? end - start : 0;
        Show(track_.kind == SubtitleTextKind::kSsa ? CleanSsaSubtitleText(entry.text)
                                                   : CleanPlainSubtitleText(entry.text),
             duration, start, reference);
    }
    track_.entries.clear();
    track_.entries.shrink_to_fit();
}

void SubtitleDisplay::RunEmbedded() {
    while (!Halted()) {
        const uint64_t seen = clock_->Changes()->Count();
        if ((clock_->Paused() && !feed_->Aborted()) || feed_->SeekPending()) {
            WaitForChange(seen, -1);
            continue;
        }
        SubtitlePacket packet;
        const SubtitlePacketFeed::Take take = feed_->Next(&packet);
        if (take == SubtitlePacketFeed::Take::kClosed) {
            break;
        }
        if (take == SubtitlePacketFeed::Take::kFlush) {
            Deliver(kClearText, kClearDurationMs);
            continue;
        }
        const SubtitleCue cue =
            SubtitleCueFromPacket(kind_, reinterpret_cast<const uint8_t*>(packet.data.data()),
                                  packet.data.size(), packet.start, packet.duration);
        // Before the clock has started a cue is shown at once.
        Show(cue.text, cue.duration, cue.start, cue.start);
    }
}
