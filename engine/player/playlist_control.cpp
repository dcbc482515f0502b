#include "engine/player/playlist_control.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"
#include "engine/base/wake_signal.h"
#include "engine/cache/command_queue.h"
#include "engine/player/playlist_player.h"
#include "engine/subtitle/subtitle_player.h"

namespace {

enum ControlCommand : int32_t {
    kEndThread = 0,
    kNextSegment = 1,
    kSeek = 2,
    kCloseCore = 5,
};

}  // namespace

struct PlaylistHandle {
    RefPtr<VPlaylistCatchManager> manager;
    RefPtr<FFPlaylistPlayer> player;
    VideoTarget* target = nullptr;
    PlaylistOpenOptions options;
    int mode = PLAYLIST_MODE_NORMAL;
    EventSink sink;
    ByteSource source;
    // Written by the byte source's open and read by its size, both on the reader thread of
    // the current core; cores follow one another (each closed, its threads joined, first).
    int64_t source_size = 0;

    pthread_mutex_t core_lock;
    PlayerCore* core = nullptr;  // guarded by core_lock; replaced only by the control thread
                                 // (and by playlist_open before that thread has work)
    double rate = 1.0;           // guarded by core_lock: what every core plays at
    bool video_hidden = false;   // guarded by core_lock: every core's pictures are off

    pthread_mutex_t event_lock;
    int status = EVENT_OPENING;   // guarded by event_lock
    bool running = false;         // guarded by event_lock
    bool seeking = false;         // guarded by event_lock
    bool reopen_pending = false;  // guarded by event_lock: a seek opened a new core
    // Guarded by event_lock: the playlist could not go on (305 was sent). The core still
    // shows what it holds, but what it says from here on is not news, and its end does not
    // lead to another segment. A seek that opens a new core clears it.
    bool failed = false;
    // Guarded by event_lock: the core waits for data (308 below 100 since it last played on),
    // and its clock stands still.
    bool buffering = false;
    double seek_target = 0;      // guarded by event_lock, seconds
    double last_position = 0;    // guarded by event_lock, seconds
    int width = 0;               // guarded by event_lock
    int height = 0;              // guarded by event_lock
    double sample_aspect = 1.0;  // guarded by event_lock

    int last_percent = -1;  // owned by the control thread

    // A side subtitle file follows the playlist's own timeline (each core's clock starts
    // again with its stream). Made before the control thread starts, closed after it ended;
    // in between owned by the control thread, as are the two fields after it.
    SubtitlePlayer* subtitles = nullptr;
    bool subtitles_jump = true;  // the next clock report is a jump (start or seek)
    int subtitles_state = 0;     // the status last applied to the subtitles (300 or 302)

    CommandQueue commands;  // its consumer running means the control thread runs
    // Wakes the control thread: rung by every command, every event of a core, a core's clock
    // moving, the reader opening a segment and the download's progress.
    const RefPtr<WakeSignal> wake{new WakeSignal};
    pthread_t control{};
    bool control_started = false;  // owned by the opening and closing thread
};

namespace {

struct ControlStart {
    PlaylistHandle* handle;
    int64_t ticket;
};

void Notify(PlaylistHandle* handle, int32_t code, int64_t value) {
    if (handle->target != nullptr) {
        handle->target->notify(code, value);
    }
}

void HandleEvent(const EngineEvent& event, void* user) {
    auto* handle = static_cast<PlaylistHandle*>(user);
    EngineEvent out;
    const bool passed = handle->player->TranslateEvent(event, &out);
    std::vector<EngineEvent> outgoing;
    bool next_segment = false;
    {
        OsMutexLock hold(&handle->event_lock);
        if (handle->failed) {
            return;
        }
        const int code = event.code;
        const bool settling = code == EVENT_PLAYING || code == EVENT_CLOSED ||
                              code == EVENT_END_OF_MEDIA || code == EVENT_PAUSED ||
                              code == EVENT_OPENING;
        if (handle->seeking && settling) {
            // The seek ends when the core that replaced the old one plays; what the old
            // core said on its way out is not news for the interface.
            if (code == EVENT_PLAYING && handle->reopen_pending) {
                handle->seeking = false;
                handle->reopen_pending = false;
                outgoing.push_back({EVENT_SEEK_DONE, 0});
                outgoing.push_back(out);
            }
        } else if (code != EVENT_ANCHOR && passed) {
            outgoing.push_back(out);
        }
        switch (code) {
            case EVENT_PLAYING:
                handle->status = EVENT_PLAYING;
                break;
            case EVENT_CLOSED:
                handle->status = handle->running ? EVENT_CLOSED : EVENT_OPEN_FAILED;
                break;
            case EVENT_OPEN_FAILED:
            case EVENT_PAUSED:
                handle->status = code;
                break;
            case EVENT_OPENING:
                handle->status = code;
                handle->buffering = false;
                break;
            case EVENT_BUFFERING:
                handle->buffering = event.value < 100;
                break;
            case EVENT_END_OF_MEDIA:
                next_segment = !passed && !handle->seeking && handle->status != EVENT_OPEN_FAILED;
                break;
            default:
                break;
        }
    }
    for (const EngineEvent& e : outgoing) {
        Notify(handle, e.code, e.value);
    }
    if (next_segment) {
        handle->commands.Push(kNextSegment, 0, nullptr);
    } else {
        // The position moved or stopped, or the state changed: when the next segment is
        // due and where side subtitles stand are looked at again.
        handle->wake->Ring();
    }
}

int SourceOpen(void* user, const char* url) {
    auto* handle = static_cast<PlaylistHandle*>(user);
    SourceOpenResult opened;
    if (handle->player->SourceOpen(url, &opened) != 1) {
        return 0;
    }
    handle->source_size = opened.size;
    handle->source.flags = opened.seekable ? kByteSourceSeekable : 0;
    // The reader may have run on into the next segment itself: it becomes the one whose end
    // the control thread waits for.
    handle->wake->Ring();
    return 1;
}

int SourceRead(void* user, uint8_t* buffer, int size) {
    auto* handle = static_cast<PlaylistHandle*>(user);
    const int n = handle->player->SourceRead(buffer, size);
    if (n >= 0) {
        return n;
    }
    // A failed read ends the stream; the interface hears of it once, unless we are closing.
    // The core may read again after the end it was given, and is answered the same.
    if (!handle->player->IsStopped()) {
        bool news = false;
        {
            OsMutexLock hold(&handle->event_lock);
            news = !handle->failed;
            handle->failed = true;
            handle->status = EVENT_OPEN_FAILED;
        }
        if (news) {
            Notify(handle, EVENT_OPEN_FAILED, 0);
        }
    }
    return 0;
}

int64_t SourceTell(void* user) {
    return static_cast<PlaylistHandle*>(user)->player->SourceTell();
}

int64_t SourceSize(void* user) {
    return static_cast<PlaylistHandle*>(user)->source_size;
}

int SourceSeek(void* user, int64_t position) {
    return static_cast<PlaylistHandle*>(user)->player->SourceSeek(position);
}

void SourceClose(void* user, const char* url) {
    static_cast<PlaylistHandle*>(user)->player->SourceClose(url);
}

void SourceInterrupt(void* user) {
    static_cast<PlaylistHandle*>(user)->player->InterruptReads();
}

// Opens a core on a segment's URL; start_seconds above 0 is a place inside the stream, which
// is reached by decoding from the stream's start when it begins on a keyframe shortly
// before (`from_keyframe`, or any segment of a playlist whose segments all do).
PlayerCore* OpenCore(PlaylistHandle* handle, const char* url, double start_seconds,
                     bool from_keyframe = false) {
    const char* subtitle =
        handle->options.subtitle_path.empty() ? nullptr : handle->options.subtitle_path.c_str();
    PlayerSettings settings = handle->options.settings;
    if (handle->subtitles != nullptr) {
        settings.clock_moved = handle->wake.get();
    }
    {
        OsMutexLock hold(&handle->core_lock);
        settings.video_hidden = handle->video_hidden;
    }
    settings.decode_to_start =
        start_seconds > 0 && (from_keyframe || handle->player->SegmentsStartOnKeyframes());
    // The core before this one has closed, its reader ended.
    handle->player->AllowReads();
    return player_open(url, start_seconds, subtitle, handle->target, &handle->sink, &handle->source,
                       settings);
}

// Takes the core out of the handle and closes it; its events may still reach the handle
// while it closes.
void CloseCore(PlaylistHandle* handle) {
    PlayerCore* core = nullptr;
    {
        OsMutexLock hold(&handle->core_lock);
        core = handle->core;
        handle->core = nullptr;
    }
    if (core == nullptr) {
        return;
    }
    const int width = player_video_width(core);
    const int height = player_video_height(core);
    const double aspect = player_sample_aspect(core);
    player_close(core);
    OsMutexLock hold(&handle->event_lock);
    if (width > 0) {
        handle->width = width;
        handle->height = height;
        handle->sample_aspect = aspect;
    }
}

void InstallCore(PlaylistHandle* handle, PlayerCore* core) {
    OsMutexLock hold(&handle->core_lock);
    handle->core = core;
    player_set_rate(core, handle->rate);
    player_set_video_hidden(core, handle->video_hidden);
    player_play(core);
}

double Rate(PlaylistHandle* handle) {
    OsMutexLock hold(&handle->core_lock);
    return handle->rate;
}

void SetRunning(PlaylistHandle* handle, bool running) {
    OsMutexLock hold(&handle->event_lock);
    handle->running = running;
}

void FailSwitch(PlaylistHandle* handle) {
    {
        OsMutexLock hold(&handle->event_lock);
        handle->running = false;
        handle->failed = true;
        handle->status = EVENT_OPEN_FAILED;
        handle->seeking = false;
        handle->reopen_pending = false;
    }
    Notify(handle, EVENT_OPEN_FAILED, 0);
}

void NextSegment(PlaylistHandle* handle) {
    SegmentInfo next;
    if (handle->player->NextSegmentUrl(&next) != 1) {
        if (handle->player->RestFailed()) {
            // What could be played has been: the playlist ends as it does after its last.
            Notify(handle, EVENT_END_OF_MEDIA, 0);
        } else if (!handle->player->IsStopped()) {
            FailSwitch(handle);
        }
        return;
    }
    SetRunning(handle, true);
    CloseCore(handle);
    PlayerCore* core = OpenCore(handle, next.url, 0);
    if (core == nullptr) {
        FailSwitch(handle);
        return;
    }
    InstallCore(handle, core);
}

void EndSeek(PlaylistHandle* handle) {
    handle->subtitles_jump = true;
    OsMutexLock hold(&handle->event_lock);
    handle->seeking = false;
}

void Seek(PlaylistHandle* handle, int64_t t) {
    FFPlaylistPlayer* player = handle->player.get();
    int index = -1;
    int64_t offset = 0;
    const bool other_stream = player->PositionToSegment(t, &index, &offset);
    if (!other_stream) {
        OsMutexLock hold(&handle->core_lock);
        if (handle->core != nullptr && offset >= 0) {
            player_seek(handle->core, static_cast<double>(offset) / 1000.0);
        }
        EndSeek(handle);
        return;
    }
    SegmentInfo segment;
    if (player->GetSegment(index, &segment) != 1) {
        FailSwitch(handle);
        return;
    }
    if (!player->NeedsReopen(t, index, offset)) {
        EndSeek(handle);
        return;
    }
    Notify(handle, EVENT_SEEK_DONE, 1);
    {
        OsMutexLock hold(&handle->core_lock);
        player_pause(handle->core);
    }
    player->BeginSwitch();
    std::string url;
    // Without the network a seek reaches what the cache holds; a place that is not cached
    // leaves the playlist paused.
    if (player->PrepareSeek(index, offset, &url) != 1) {
        player->EndSwitch();
        EndSeek(handle);
        Notify(handle, EVENT_SEEK_DONE, 0);
        if (handle->mode != PLAYLIST_MODE_NO_NETWORK) {
            OsMutexLock hold(&handle->core_lock);
            player_play(handle->core);
        }
        return;
    }
    CloseCore(handle);
    {
        OsMutexLock hold(&handle->event_lock);
        handle->reopen_pending = true;
        handle->failed = false;
    }
    // A segment's own URL opens at the offset; a start-parameter stream begins at the
    // keyframe before it, and shows from the offset.
    const bool plain = url == segment.url;
    const int64_t start_ms = plain ? offset : player->PendingSkipMs();
    PlayerCore* core =
        OpenCore(handle, url.c_str(), static_cast<double>(start_ms) / 1000.0, !plain);
    player->EndSwitch();
    if (core == nullptr) {
        FailSwitch(handle);
        return;
    }
    handle->subtitles_jump = true;
    SetRunning(handle, true);
    InstallCore(handle, core);
}

// Runs whenever the playlist's clock may have moved other than with the monotonic clock: a
// change of state, a core's event or new reference instant, a seek. In between the subtitle
// player runs on by itself.
void SyncSubtitles(PlaylistHandle* handle) {
    int status = 0;
    bool seeking = false;
    bool buffering = false;
    {
        OsMutexLock hold(&handle->event_lock);
        status = handle->status;
        seeking = handle->seeking;
        buffering = handle->buffering;
    }
    // While the core waits for data its clock stands still, and so do the subtitles.
    if (status == EVENT_PLAYING && buffering) {
        status = EVENT_PAUSED;
    }
    if (status != handle->subtitles_state && (status == EVENT_PLAYING || status == EVENT_PAUSED)) {
        if (status == EVENT_PLAYING) {
            subtitle_player_play(handle->subtitles);
        } else {
            subtitle_player_pause(handle->subtitles);
        }
        handle->subtitles_state = status;
    }
    if (!seeking && status != EVENT_OPENING) {
        const double seconds = static_cast<double>(handle->player->GetPositionMs()) / 1000.0;
        subtitle_player_sync_clock(handle->subtitles, seconds, handle->subtitles_jump ? 1 : 0);
        handle->subtitles_jump = false;
    }
}

void IdlePass(PlaylistHandle* handle) {
    {
        OsMutexLock hold(&handle->core_lock);
        if (handle->core != nullptr) {
            handle->player->SetLocalPosition(
                static_cast<int64_t>(player_position(handle->core) * 1000));
        }
    }
    handle->player->PrepareNextIfEnding();
    if (handle->subtitles != nullptr) {
        SyncSubtitles(handle);
    }
    if (handle->last_percent <= 99) {
        const int percent = handle->player->GetProgressPercent();
        if (percent != handle->last_percent) {
            handle->last_percent = percent;
            Notify(handle, EVENT_DOWNLOAD_PERCENT, percent);
        }
    }
}

// Everything else that calls for a pass rings the wake; only the preparation of the next
// segment is due at a time, reached while the position runs on with the monotonic clock
// (times the rate; a change of rate rings the wake).
int IdleWaitMs(PlaylistHandle* handle) {
    {
        OsMutexLock hold(&handle->event_lock);
        if (handle->status != EVENT_PLAYING || handle->buffering || handle->seeking) {
            return -1;
        }
    }
    const int64_t until = handle->player->MsUntilPrepareNext();
    if (until < 0) {
        return -1;
    }
    const auto wall = static_cast<int64_t>(static_cast<double>(until) / Rate(handle));
    return static_cast<int>(std::clamp<int64_t>(wall, 1, std::numeric_limits<int>::max()));
}

void* ControlThread(void* argument) {
    const ControlStart start = *static_cast<ControlStart*>(argument);
    delete static_cast<ControlStart*>(argument);
    PlaylistHandle* handle = start.handle;
    handle->commands.Acknowledge(start.ticket);
    for (;;) {
        // Read before the queue is looked at: a command pushed after this ends the wait.
        const uint64_t seen = handle->wake->Count();
        QueuedCommand command;
        if (!handle->commands.Pop(&command)) {
            IdlePass(handle);
            handle->wake->WaitPast(seen, IdleWaitMs(handle));
            continue;
        }
        if (command.command == kEndThread) {
            handle->commands.StopConsumer();
            return nullptr;
        }
        if (command.command == kNextSegment) {
            NextSegment(handle);
        } else if (command.command == kSeek) {
            Seek(handle, command.value);
        } else if (command.command == kCloseCore && command.value == 1) {
            CloseCore(handle);
        }
        handle->commands.Acknowledge(command.ticket);
    }
}

bool StartControlThread(PlaylistHandle* handle) {
    handle->commands.SetWake(handle->wake.get());
    if (!handle->commands.StartConsumer()) {
        return false;
    }
    const int64_t ticket = handle->commands.NewTicket();
    auto* start = new ControlStart{handle, ticket};
    if (os_thread_create(&handle->control, &ControlThread, start) != 0) {
        delete start;
        handle->commands.StopConsumer();
        return false;
    }
    handle->control_started = true;
    handle->commands.WaitAcknowledged(ticket);
    return true;
}

void EndControlThread(PlaylistHandle* handle) {
    if (!handle->control_started) {
        return;
    }
    handle->commands.WaitAcknowledged(handle->commands.Push(kEndThread, 0, nullptr));
    os_thread_join(handle->control, nullptr);
    handle->control_started = false;
}

void FreeHandle(PlaylistHandle* handle) {
    subtitle_player_close(handle->subtitles);
    os_mutex_destroy(&handle->core_lock);
    os_mutex_destroy(&handle->event_lock);
    delete handle;
}

}  // namespace

PlaylistHandle* playlist_open(VPlaylistCatchManager* manager, const char* url, double start_seconds,
                              int mode, VideoTarget* target, const PlaylistOpenOptions& options) {
    if (manager == nullptr || url == nullptr) {
        return nullptr;
    }
    auto* handle = new PlaylistHandle;
    os_mutex_init(&handle->core_lock);
    os_mutex_init(&handle->event_lock);
    handle->manager = manager;
    handle->player = new FFPlaylistPlayer;
    handle->target = target;
    handle->options = options;
    handle->video_hidden = options.settings.video_hidden;
    handle->mode = mode;
    if (!options.subtitle_path.empty() && options.settings.subtitle_target != nullptr) {
        // The side file takes the place of subtitle streams inside the media.
        handle->options.settings.subtitle_target = nullptr;
        handle->subtitles = subtitle_player_open(options.subtitle_path.c_str(), start_seconds,
                                                 options.settings.subtitle_target);
    }
    handle->player->SetManager(manager);
    handle->player->SetCacheDir(options.cache_dir.c_str());
    handle->player->SetDownloadWake(handle->wake.get());
    handle->player->SetMode(mode);
    handle->player->SetStartPosition(static_cast<int64_t>(std::max(0.0, start_seconds) * 1000));
    handle->sink = EventSink{&HandleEvent, handle};
    handle->source.user = handle;
    handle->source.open = &SourceOpen;
    handle->source.read = &SourceRead;
    handle->source.tell = &SourceTell;
    handle->source.size = &SourceSize;
    handle->source.seek = &SourceSeek;
    handle->source.close = &SourceClose;
    handle->source.interrupt = &SourceInterrupt;

    // The control thread starts once the playlist and its first core are there: until then
    // it would have nothing to do, and the player's catcher is still being set.
    PlayerCore* core = nullptr;
    if (handle->player->OpenPlaylist(url) == 1) {
        int index = 0;
        int64_t offset = 0;
        if (start_seconds > 0) {
            handle->player->PositionToSegment(static_cast<int64_t>(start_seconds * 1000), &index,
                                              &offset);
        }
        SegmentInfo info;
        if (!handle->player->IsStopped() &&
            handle->player->PrepareSegment(index, &info, nullptr, 0, 1) == 1) {
            core = OpenCore(handle, info.url, static_cast<double>(offset) / 1000.0);
        }
    }
    if (core != nullptr) {
        {
            OsMutexLock hold(&handle->core_lock);
            handle->core = core;
        }
        SetRunning(handle, true);
        if (StartControlThread(handle)) {
            return handle;
        }
    }
    handle->player->StopReading();
    CloseCore(handle);
    handle->player->ClosePlaylist();
    FreeHandle(handle);
    return nullptr;
}

void playlist_play(PlaylistHandle* handle) {
    if (handle != nullptr) {
        OsMutexLock hold(&handle->core_lock);
        player_play(handle->core);
    }
}

void playlist_pause(PlaylistHandle* handle) {
    if (handle != nullptr) {
        OsMutexLock hold(&handle->core_lock);
        player_pause(handle->core);
    }
}

void playlist_seek(PlaylistHandle* handle, double seconds) {
    if (handle == nullptr) {
        return;
    }
    {
        OsMutexLock hold(&handle->event_lock);
        if (handle->status == EVENT_OPENING || handle->seeking) {
            return;
        }
        handle->seeking = true;
        handle->reopen_pending = false;
        handle->seek_target = seconds;
    }
    handle->commands.Push(kSeek, static_cast<int64_t>(seconds * 1000), nullptr);
}

void playlist_set_rate(PlaylistHandle* handle, double rate) {
    if (handle == nullptr || !clamp_playback_rate(&rate)) {
        return;
    }
    {
        OsMutexLock hold(&handle->core_lock);
        handle->rate = rate;
        player_set_rate(handle->core, rate);
    }
    // The subtitle player guards itself, and lives as long as the handle.
    subtitle_player_set_rate(handle->subtitles, rate);
    handle->wake->Ring();
}

void playlist_set_video_hidden(PlaylistHandle* handle, bool hidden) {
    if (handle == nullptr) {
        return;
    }
    OsMutexLock hold(&handle->core_lock);
    handle->video_hidden = hidden;
    player_set_video_hidden(handle->core, hidden);
}

double playlist_rate(PlaylistHandle* handle) {
    return handle != nullptr ? Rate(handle) : 1.0;
}

double playlist_duration(PlaylistHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    const int64_t whole_seconds = handle->player->GetTotalDuration() / 1000;
    return static_cast<double>(whole_seconds);
}

double playlist_position(PlaylistHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    {
        OsMutexLock hold(&handle->event_lock);
        if (handle->seeking) {
            return handle->seek_target;
        }
    }
    {
        OsMutexLock hold(&handle->core_lock);
        if (handle->core != nullptr) {
            handle->player->SetLocalPosition(
                static_cast<int64_t>(player_position(handle->core) * 1000));
        }
    }
    const double position = static_cast<double>(handle->player->GetPositionMs()) / 1000.0;
    OsMutexLock hold(&handle->event_lock);
    if (handle->status == EVENT_PAUSED || handle->status == EVENT_OPENING) {
        return handle->last_position;
    }
    handle->last_position = position;
    return position;
}

namespace {

// The current core's figure when it has one, else the one the last core left.
int VideoDimension(PlaylistHandle* handle, int (*of_core)(PlayerCore*), int PlaylistHandle::*kept) {
    if (handle == nullptr) {
        return 0;
    }
    {
        OsMutexLock hold(&handle->core_lock);
        if (const int value = of_core(handle->core); value > 0) {
            return value;
        }
    }
    OsMutexLock hold(&handle->event_lock);
    return handle->*kept;
}

}  // namespace

int playlist_video_width(PlaylistHandle* handle) {
    return VideoDimension(handle, &player_video_width, &PlaylistHandle::width);
}

int playlist_video_height(PlaylistHandle* handle) {
    return VideoDimension(handle, &player_video_height, &PlaylistHandle::height);
}

double playlist_sample_aspect(PlaylistHandle* handle) {
    if (handle == nullptr) {
        return 1.0;
    }
    {
        OsMutexLock hold(&handle->core_lock);
        if (handle->core != nullptr) {
            return player_sample_aspect(handle->core);
        }
    }
    OsMutexLock hold(&handle->event_lock);
    return handle->sample_aspect;
}

std::unique_ptr<CapturedImage> playlist_capture_frame(PlaylistHandle* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    OsMutexLock hold(&handle->core_lock);
    return player_capture_frame(handle->core);
}

VideoTarget* playlist_close(PlaylistHandle* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    handle->player->StopReading();
    handle->commands.WaitAcknowledged(handle->commands.Push(kCloseCore, 1, nullptr));
    // The control thread reads the catcher while it runs: it ends before the catcher goes.
    EndControlThread(handle);
    handle->player->ClosePlaylist();
    VideoTarget* target = handle->target;
    FreeHandle(handle);
    return target;
}
