#!/usr/bin/env bash
# The longest time the GUI thread does not process events in a scripted session of the app
# against the stand-in portal on loopback (launch, every tab, a detail, a video, a log-in and
# log-out, background and foreground), per step and overall, against one frame at 60 Hz.
#
#   VEXA_BUILD=build/release ROUNDS=3 bash bench/app_gui_stall/run.sh
set -euo pipefail
BUILD=${VEXA_BUILD:?set VEXA_BUILD to a build folder}
ROUNDS=${ROUNDS:-3}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BENCH="$BUILD/bench/app_gui_stall/vexa_bench_gui_stall"
[ -x "$BENCH" ] || { echo "bench: $BENCH is missing; build it first" >&2; exit 1; }
MEDIA="$BUILD/bench/app_gui_stall/media"
for round in $(seq "$ROUNDS"); do
    echo "round $round"
    SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
        "$ROOT/tests/ui/with_display.sh" "$BENCH" "$MEDIA" 2>/dev/null
done
