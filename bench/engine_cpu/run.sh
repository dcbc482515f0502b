#!/usr/bin/env bash
# CPU time (user + system) per played minute, against players a user could pick instead, in
# the same run and on the same media from a loopback lighttpd:
#   1. a 360p HLS playlist (4 s segments) through the segment cache: vexa-play --headless;
#   2. the same media as one MP4 file: vexa-play --headless.
# Peers: ffmpeg -re (decodes at real pace, draws nothing) and, when installed, mpv with no
# video and no audio output. vexa-play --headless draws every frame off-screen (EGL; in
# software on a machine without a GPU), which the peers do not; vexa-play --no-draw decodes
# and paces the same way and draws nothing, as the peers. Median of ROUNDS rounds each.
#   VEXA_BUILD=build/release bash bench/engine_cpu/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
SECONDS_OF_MEDIA=${SECONDS_OF_MEDIA:-30}
PLAY="$BUILD/tools/vexa-play/vexa-play"
if [ ! -x "$PLAY" ]; then
    cmake --build "$BUILD" --target vexa-play >&2
fi
# shellcheck source=bench/lib/cpu-time.sh
source "$(dirname "$0")/../lib/cpu-time.sh"
# shellcheck source=bench/lib/loopback-lighttpd.sh
source "$(dirname "$0")/../lib/loopback-lighttpd.sh"
export SDL_AUDIODRIVER=dummy

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-cpu.XXXXXX")
cleanup() {
    stop_loopback_lighttpd
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root/hls"
SOURCE=(-f lavfi -i "testsrc2=size=640x360:rate=30:duration=$SECONDS_OF_MEDIA"
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_OF_MEDIA"
    -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -c:a aac)
ffmpeg -v error -nostdin "${SOURCE[@]}" -movflags +faststart "$WORK/root/clip360.mp4"
ffmpeg -v error -nostdin "${SOURCE[@]}" -f hls -hls_time 4 -hls_playlist_type vod \
    -hls_segment_filename "$WORK/root/hls/seg%03d.ts" "$WORK/root/hls/index.m3u8"

start_loopback_lighttpd "$WORK/root" "$WORK"
BASE="http://127.0.0.1:$LIGHTTPD_PORT"

MPV=$(command -v mpv || true)
report() {
    local what=$1 ours=$2 undrawn=$3 ffmpeg=$4 mpv=$5
    ratio() { awk -v o="$1" -v p="$2" 'BEGIN { printf "%.2f", o / p }'; }
    printf 'engine_cpu: %s, %d s of 360p H.264 + AAC, CPU s per played minute, median of %d\n' \
        "$what" "$SECONDS_OF_MEDIA" "$ROUNDS"
    printf '  vexa-play --headless   %7.2f   ratio to ffmpeg %s\n' "$(per_minute "$ours")" \
        "$(ratio "$ours" "$ffmpeg")"
    printf '  vexa-play --no-draw    %7.2f   ratio to ffmpeg %s (goal: at most 1)\n' \
        "$(per_minute "$undrawn")" "$(ratio "$undrawn" "$ffmpeg")"
    printf '  ffmpeg -re -f null     %7.2f\n' "$(per_minute "$ffmpeg")"
    if [ -n "$mpv" ]; then
        printf '  mpv --vo=null --ao=null %6.2f   ratio vexa-play --no-draw/mpv %s\n' \
            "$(per_minute "$mpv")" "$(ratio "$undrawn" "$mpv")"
    else
        printf '  mpv: not installed, skipped\n'
    fi
}

MPV_ARGS=(--no-config --really-quiet --vo=null --ao=null)
for shape in playlist file; do
    if [ "$shape" = playlist ]; then
        URL="$BASE/hls/index.m3u8"
        ours=$(median_cpu 'rm -rf "$WORK/cache"' "$PLAY" --headless --cache "$WORK/cache" "$URL")
        undrawn=$(median_cpu 'rm -rf "$WORK/cache"' "$PLAY" --no-draw --cache "$WORK/cache" "$URL")
    else
        URL="$BASE/clip360.mp4"
        ours=$(median_cpu : "$PLAY" --headless "$URL")
        undrawn=$(median_cpu : "$PLAY" --no-draw "$URL")
    fi
    ffmpeg_cpu=$(median_cpu : ffmpeg -v error -nostdin -re -i "$URL" -f null -)
    mpv_cpu=""
    if [ -n "$MPV" ]; then
        mpv_cpu=$(median_cpu : "$MPV" "${MPV_ARGS[@]}" "$URL")
    fi
    report "$shape" "$ours" "$undrawn" "$ffmpeg_cpu" "$mpv_cpu"
done
echo "  (load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg))"
