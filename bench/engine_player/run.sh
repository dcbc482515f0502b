#!/usr/bin/env bash
# The player against the ffmpeg CLI in the same run, on a generated 1080p H.264 clip:
#   1. decoding speed: vexa-play --fast vs ffmpeg -f null, same thread count;
#   2. time to the first frame of a URL on loopback lighttpd vs ffmpeg -frames:v 1;
#   3. peak memory playing at real pace vs ffmpeg -re -f null.
# vexa-play runs twice where drawing matters: --no-draw draws nothing, as ffmpeg; --headless
# also draws every picture off-screen through EGL, which on a machine without a GPU is
# Mesa's software renderer (its code and its LLVM compiler count in the peak memory).
#   VEXA_BUILD=build/release bash bench/engine_player/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
SECONDS_OF_MEDIA=${SECONDS_OF_MEDIA:-10}
THREADS=${THREADS:-$(nproc)}
PLAY="$BUILD/tools/vexa-play/vexa-play"
if [ ! -x "$PLAY" ]; then
    cmake --build "$BUILD" --target vexa-play >&2
fi
# shellcheck source=bench/lib/loopback-lighttpd.sh
source "$(dirname "$0")/../lib/loopback-lighttpd.sh"
export SDL_AUDIODRIVER=dummy

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-player.XXXXXX")
cleanup() {
    stop_loopback_lighttpd
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root"
CLIP="$WORK/root/clip1080.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$SECONDS_OF_MEDIA" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_OF_MEDIA" \
    -c:v libx264 -preset veryfast -b:v 8M -pix_fmt yuv420p -c:a aac -movflags +faststart "$CLIP"

now_ns() { date +%s%N; }

# Best wall time in seconds of a command, over ROUNDS runs.
best_time() {
    local best="" start end took
    for _ in $(seq "$ROUNDS"); do
        start=$(now_ns)
        "$@" >/dev/null 2>&1
        end=$(now_ns)
        took=$(( end - start ))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

drawn=$(best_time "$PLAY" --headless --fast --threads "$THREADS" "$CLIP")
ours=$(best_time "$PLAY" --no-draw --fast --threads "$THREADS" "$CLIP")
peer=$(best_time ffmpeg -v error -threads "$THREADS" -i "$CLIP" -f null -)
awk -v drawn="$drawn" -v ours="$ours" -v peer="$peer" -v s="$SECONDS_OF_MEDIA" -v t="$THREADS" 'BEGIN {
    printf "engine_player: decoding %d s of 1080p H.264 + AAC, %d threads, best of rounds\n", s, t
    printf "  vexa-play --no-draw --fast   %7.3f s  (%.1f fps)\n", ours, s * 30 / ours
    printf "  vexa-play --headless --fast  %7.3f s  (%.1f fps)\n", drawn, s * 30 / drawn
    printf "  ffmpeg -f null               %7.3f s  (%.1f fps)\n", peer, s * 30 / peer
    printf "  speed ratio vexa-play --no-draw/ffmpeg %.2f (goal: at least 0.9)\n", peer / ours
    printf "  speed ratio vexa-play --headless/ffmpeg %.2f\n", peer / drawn
}'

start_loopback_lighttpd "$WORK/root" "$WORK"
port=$LIGHTTPD_PORT
URL="http://127.0.0.1:$port/clip1080.mp4"

# Time until vexa-play (drawing as $1 says) prints its first frame line.
first_frame() {
    local best="" start end took pid line
    for _ in $(seq "$ROUNDS"); do
        start=$(now_ns)
        exec 3< <(exec "$PLAY" "$1" --frame-md5 "$URL" 2>/dev/null)
        pid=$!
        read -r line <&3
        end=$(now_ns)
        kill "$pid" 2>/dev/null || true
        exec 3<&-
        wait "$pid" 2>/dev/null || true
        took=$(( end - start ))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}
ours=$(first_frame --no-draw)
drawn=$(first_frame --headless)
peer=$(best_time ffmpeg -v error -i "$URL" -frames:v 1 -f null -)
awk -v ours="$ours" -v drawn="$drawn" -v peer="$peer" 'BEGIN {
    printf "engine_player: first frame of a 1080p URL on loopback lighttpd, best of rounds\n"
    printf "  vexa-play --no-draw          %7.3f s\n", ours
    printf "  vexa-play --headless         %7.3f s  (starts the software renderer first)\n", drawn
    printf "  ffmpeg -frames:v 1 -f null   %7.3f s\n", peer
    printf "  ratio ffmpeg/vexa-play --no-draw %.2f (goal: at least 1, no slower)\n", peer / ours
    printf "  ratio ffmpeg/vexa-play --headless %.2f\n", peer / drawn
}'

peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n1; }
drawn=$(peak_kb "$PLAY" --headless --threads "$THREADS" --duration-limit 5000 "$CLIP")
ours=$(peak_kb "$PLAY" --no-draw --threads "$THREADS" --duration-limit 5000 "$CLIP")
peer=$(peak_kb ffmpeg -v error -re -threads "$THREADS" -t 5 -i "$CLIP" -f null -)
awk -v drawn="$drawn" -v ours="$ours" -v peer="$peer" 'BEGIN {
    printf "engine_player: peak memory playing 5 s of the 1080p clip at real pace\n"
    printf "  vexa-play --no-draw          %7.1f MiB\n", ours / 1024
    printf "  vexa-play --headless         %7.1f MiB\n", drawn / 1024
    printf "  ffmpeg -re -f null           %7.1f MiB\n", peer / 1024
    printf "  ratio vexa-play --no-draw/ffmpeg %.2f (goal: at most 1)\n", ours / peer
    printf "  ratio vexa-play --headless/ffmpeg %.2f\n", drawn / peer
}'
