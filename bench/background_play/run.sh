#!/usr/bin/env bash
# CPU time (user + system) per minute of playback with the pictures off (后台播放: the app in
# the background, sound only) against the pictures on, in the same run and on the same media:
# a 720p30 H.264 + AAC clip, as one MP4 file and as a local HLS folder of 4 s segments played
# through the playlist player. vexa-play --headless decodes, converts, uploads and draws every
# picture off-screen (EGL; Mesa's software renderer on a machine without a GPU), as the app
# in front does; --no-draw decodes and paces them and draws nothing; --hidden decodes none.
# The peer is ffmpeg at real pace, decoding both streams and then the sound alone (-vn).
# Median of ROUNDS rounds each.
#   VEXA_BUILD=build/release bash bench/background_play/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
SECONDS_OF_MEDIA=${SECONDS_OF_MEDIA:-20}
PLAY="$BUILD/tools/vexa-play/vexa-play"
if [ ! -x "$PLAY" ]; then
    cmake --build "$BUILD" --target vexa-play >&2
fi
# shellcheck source=bench/lib/cpu-time.sh
source "$(dirname "$0")/../lib/cpu-time.sh"
export SDL_AUDIODRIVER=dummy

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-background.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

SOURCE=(-f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$SECONDS_OF_MEDIA"
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_OF_MEDIA"
    -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -c:a aac)
ffmpeg -v error -nostdin "${SOURCE[@]}" -movflags +faststart "$WORK/clip.mp4"
mkdir -p "$WORK/hls"
ffmpeg -v error -nostdin -i "$WORK/clip.mp4" -c copy -f hls -hls_time 4 -hls_playlist_type vod \
    -hls_segment_filename "$WORK/hls/seg%03d.ts" "$WORK/hls/index.m3u8"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
row() { printf '  %-34s %8.2f\n' "$1" "$(per_minute "$2")"; }

printf 'background_play: %d s of 720p30 H.264 + AAC 48 kHz, CPU s per minute played, median of %d\n' \
    "$SECONDS_OF_MEDIA" "$ROUNDS"
for shape in file playlist; do
    if [ "$shape" = file ]; then
        MEDIA="$WORK/clip.mp4"
    else
        MEDIA="$WORK/hls/index.m3u8"
    fi
    shown=$(median_cpu : "$PLAY" --headless "$MEDIA")
    undrawn=$(median_cpu : "$PLAY" --no-draw "$MEDIA")
    hidden=$(median_cpu : "$PLAY" --headless --hidden "$MEDIA")
    printf ' %s:\n' "$shape"
    row "vexa-play --headless (shown)" "$shown"
    row "vexa-play --no-draw" "$undrawn"
    row "vexa-play --headless --hidden" "$hidden"
    printf '  pictures off against shown: %s, against --no-draw: %s\n' \
        "$(ratio "$hidden" "$shown")" "$(ratio "$hidden" "$undrawn")"
done
both=$(median_cpu : ffmpeg -v error -nostdin -re -i "$WORK/clip.mp4" -f null -)
sound=$(median_cpu : ffmpeg -v error -nostdin -re -i "$WORK/clip.mp4" -vn -f null -)
printf ' peer, the file:\n'
row "ffmpeg -re -f null" "$both"
row "ffmpeg -re -vn -f null" "$sound"
printf '  sound alone against both: %s\n' "$(ratio "$sound" "$both")"
echo "  (load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg))"
