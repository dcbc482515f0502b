#!/usr/bin/env bash
# CPU time (user + system) per minute of media played at 2x against 1x, in the same run and
# on the same file: a 360p H.264 + AAC MP4, played by vexa-play --no-draw (decodes and paces
# the pictures, draws nothing; the sound is time-stretched by FFmpeg's atempo and played to a
# silent output at the device's pace) and, when installed, by mpv with no video output and a
# null audio output (it still decodes the sound and stretches it with its scaletempo2).
# Wall seconds per run are shown too: at 2x the media plays in half the time, so the CPU per
# minute of media is what the rate costs. Median of ROUNDS rounds each.
#   VEXA_BUILD=build/release bash bench/engine_rate/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
SECONDS_OF_MEDIA=${SECONDS_OF_MEDIA:-30}
PLAY="$BUILD/tools/vexa-play/vexa-play"
if [ ! -x "$PLAY" ]; then
    cmake --build "$BUILD" --target vexa-play >&2
fi
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "GNU time (Debian package 'time') is needed" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-rate.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

CLIP="$WORK/clip360.mp4"
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=640x360:rate=30:duration=$SECONDS_OF_MEDIA" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_OF_MEDIA" \
    -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -c:a aac -movflags +faststart "$CLIP"

# cpu_wall COMMAND...: "CPU WALL" seconds of one run (CPU = user + system).
cpu_wall() {
    "$TIME" -f '%U %S %e' -o "$WORK/time" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%.2f %.2f", $1 + $2, $3 }' "$WORK/time"
}

# median COMMAND...: the run whose CPU is the median over ROUNDS runs, as "CPU WALL".
median() {
    local runs=()
    for _ in $(seq "$ROUNDS"); do
        runs+=("$(cpu_wall "$@")")
    done
    printf '%s\n' "${runs[@]}" | sort -n | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'
}

per_minute() { awk -v c="$1" -v s="$SECONDS_OF_MEDIA" 'BEGIN { printf "%.2f", c * 60 / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

row() {
    local label=$1 cpu=$2 wall=$3
    printf '  %-36s %18.2f %8.1f\n' "$label" "$(per_minute "$cpu")" "$wall"
}

read -r ours_1 ours_1_wall <<<"$(median "$PLAY" --no-draw "$CLIP")"
read -r ours_2 ours_2_wall <<<"$(median "$PLAY" --no-draw --speed 2 "$CLIP")"
MPV=$(command -v mpv || true)
MPV_ARGS=(--no-config --really-quiet --vo=null --ao=null)
if [ -n "$MPV" ]; then
    read -r mpv_1 mpv_1_wall <<<"$(median "$MPV" "${MPV_ARGS[@]}" "$CLIP")"
    read -r mpv_2 mpv_2_wall <<<"$(median "$MPV" "${MPV_ARGS[@]}" --speed=2 "$CLIP")"
fi

printf 'engine_rate: %d s of 360p30 H.264 + AAC 48 kHz, median of %d\n' "$SECONDS_OF_MEDIA" "$ROUNDS"
printf '  %-36s %18s %8s\n' "" "CPU s/min of media" "wall s"
row "vexa-play --no-draw" "$ours_1" "$ours_1_wall"
row "vexa-play --no-draw --speed 2" "$ours_2" "$ours_2_wall"
if [ -n "$MPV" ]; then
    row "mpv --vo=null --ao=null" "$mpv_1" "$mpv_1_wall"
    row "mpv --vo=null --ao=null --speed=2" "$mpv_2" "$mpv_2_wall"
fi
printf '  2x against 1x, CPU per minute of media: vexa-play %s' "$(ratio "$ours_2" "$ours_1")"
if [ -n "$MPV" ]; then
    printf ', mpv %s\n' "$(ratio "$mpv_2" "$mpv_1")"
    printf '  at 2x, vexa-play against mpv: %s\n' "$(ratio "$ours_2" "$mpv_2")"
    printf '  at 1x, vexa-play against mpv: %s\n' "$(ratio "$ours_1" "$mpv_1")"
else
    printf '\n  mpv: not installed (Debian package mpv), no comparison\n'
fi
echo "  (load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg))"
