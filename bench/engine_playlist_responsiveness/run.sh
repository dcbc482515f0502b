#!/usr/bin/env bash
# A 120 s 360p HLS playlist of 4 s segments, made by ffmpeg now, served at 250 KB/s per
# connection with 50 ms to the first byte: the first frame from 0 and from 90 s, seeks to
# places not downloaded, being downloaded, downloaded and all cached, the bytes and requests
# they cost; ffmpeg (and mpv when installed) on the same server in the same run, with ratios.
#   VEXA_BUILD=build/release bash bench/engine_playlist_responsiveness/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
BENCH="$BUILD/bench/engine_playlist_responsiveness/vexa_bench_playlist_responsiveness"
if [ ! -x "$BENCH" ]; then
    cmake --build "$BUILD" --target vexa_bench_playlist_responsiveness >&2
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-responsiveness.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=640x360:rate=25 \
    -f lavfi -i sine=frequency=440 -t 120 -c:v libx264 -preset veryfast -b:v 900k \
    -maxrate 900k -bufsize 1800k -g 100 -keyint_min 100 -sc_threshold 0 -c:a aac -b:a 64k \
    -f hls -hls_time 4 -hls_playlist_type vod -hls_segment_filename "$WORK/seg%03d.ts" \
    "$WORK/index.m3u8"

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$BENCH" "$WORK" "$ROUNDS"

# What the link alone costs a first picture: the first byte of the playlist and of the
# segment, the playlist, and the segment's bytes up to the end of the picture's packet, at
# the server's rate. A precise start at 90 s has to fetch the segment from its keyframe at
# 88 s up to the picture at 90 s; from 0 only the first keyframe is needed.
link_bound_ms() { # SEGMENT_FILE SECONDS_INTO_IT
    local playlist_bytes
    playlist_bytes=$(stat -c %s "$WORK/index.m3u8")
    ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,size,pos -of csv=p=0 "$1" |
        awk -F, -v into="$2" -v pl="$playlist_bytes" '
            NF < 3 || $1 == "" { next }
            { ++n; pts[n] = $1; end[n] = $3 + $2; if (n == 1 || $1 < first) first = $1 }
            END {
                needed = 0
                for (i = 1; i <= n; ++i) if (pts[i] <= first + into + 0.001 && end[i] > needed) needed = end[i]
                printf "%.0f", 2 * 50 + (pl + needed) / 250000 * 1000
            }'
}
from0=$(link_bound_ms "$WORK/seg000.ts" 0)
at90=$(link_bound_ms "$WORK/seg022.ts" 2)
awk -v a="$from0" -v b="$at90" 'BEGIN {
    printf "link-bound least time to the first picture: from 0 %d ms, at 90 s %d ms (ratio %.2f)\n", a, b, b / a
}'
