#!/usr/bin/env bash
# A 30 s HLS playlist of 2 s segments from a loopback lighttpd: time to the first frame
# through the playlist functions against `ffmpeg -i URL -frames:v 1 -f null -`, and the
# latency of a seek into another segment against `ffmpeg -ss S -i URL -frames:v 1`. Best of
# a few rounds each, in the same run; prints both and their ratios.
#   VEXA_BUILD=build/release bash bench/engine_playlist_player/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-5}
SEEK=${SEEK:-21}
BENCH="$BUILD/bench/engine_playlist_player/vexa_bench_playlist_first_frame"
if [ ! -x "$BENCH" ]; then
    cmake --build "$BUILD" --target vexa_bench_playlist_first_frame >&2
fi
# shellcheck source=bench/lib/loopback-lighttpd.sh
source "$(dirname "$0")/../lib/loopback-lighttpd.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-playlist.XXXXXX")
cleanup() {
    stop_loopback_lighttpd
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25 \
    -f lavfi -i sine=frequency=440 -t 30 -c:v libx264 -preset veryfast -g 50 -keyint_min 50 \
    -sc_threshold 0 -c:a aac -f hls -hls_time 2 -hls_playlist_type vod \
    -hls_segment_filename "$WORK/root/seg%03d.ts" "$WORK/root/index.m3u8"

start_loopback_lighttpd "$WORK/root" "$WORK"
URL="http://127.0.0.1:$LIGHTTPD_PORT/index.m3u8"

now_ms() { date +%s%3N; }
best() { [ -z "$1" ] && echo "$2" || awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; }

ours_first="" ours_seek="" ff_first="" ff_seek=""
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for round in $(seq "$ROUNDS"); do
    read -r first seek < <("$BENCH" "$URL" "$WORK/cache$round" "$SEEK")
    ours_first=$(best "$ours_first" "$first")
    ours_seek=$(best "$ours_seek" "$seek")
    start=$(now_ms)
    ffmpeg -hide_banner -loglevel error -nostdin -i "$URL" -frames:v 1 -f null -
    ff_first=$(best "$ff_first" $(($(now_ms) - start)))
    start=$(now_ms)
    ffmpeg -hide_banner -loglevel error -nostdin -ss "$SEEK" -i "$URL" -frames:v 1 -f null -
    ff_seek=$(best "$ff_seek" $(($(now_ms) - start)))
done

awk -v of="$ours_first" -v os="$ours_seek" -v ff="$ff_first" -v fs="$ff_seek" -v r="$ROUNDS" 'BEGIN {
    printf "engine_playlist_player: 30 s HLS (2 s segments) from loopback lighttpd, best of %d\n", r
    printf "  first frame   playlist %7.1f ms   ffmpeg %7.1f ms   ratio playlist/ffmpeg %.2f\n", of, ff, of / ff
    printf "  seek (other segment)   %7.1f ms   ffmpeg -ss %5.1f ms   ratio %.2f\n", os, fs, os / fs
    printf "  (ffmpeg -ss opens the playlist as well; the playlist seek runs in an open player)\n"
}'
