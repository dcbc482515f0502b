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
