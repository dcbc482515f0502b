// The subtitle-only player: shows a subtitle file's entries in step with a clock owned by
// someone else (the platform's own movie player), which the owner reports through
// subtitle_player_sync_clock, about once a second and on every seek.
#pragma once

#include "engine/subtitle/subtitle_display.h"

struct SubtitlePlayer;

// Starts the display thread on `path`; `start_seconds` is where the media starts. Null when
// the thread cannot start (a file that does not load shows nothing, quietly).
SubtitlePlayer* subtitle_player_open(const char* path, double start_seconds,
                                     SubtitleTarget* target);
// Reports the owner's clock. `start_flag` 1 marks a jump (the start, or a seek): the shown
// text is cleared and the entries are taken up again from `seconds`. Answers 1 when this
// call started the clock, else 0.
int subtitle_player_sync_clock(SubtitlePlayer* player, double seconds, int start_flag);
// The rate the owner plays at (media seconds per wall second): between reports the clock
// runs on that much faster or slower. A rate that is not a positive number is ignored.
void subtitle_player_set_rate(SubtitlePlayer* player, double rate);
void subtitle_player_play(SubtitlePlayer* player);
void subtitle_player_pause(SubtitlePlayer* player);
// Stops the display thread and frees the player.
void subtitle_player_close(SubtitlePlayer* player);
