#!/usr/bin/env bash
# Scrolling 200 video rows with pictures: frames a second while flung to the end and back,
# and the memory the process gained by then, for the app's list and, in the same run, for
# a stock QListView with Qt's item delegate and the same rows (the peer). Each runs in a process of its own.
#
#   VEXA_BUILD=build/release ROUNDS=3 bash bench/app_list_scroll/run.sh
set -euo pipefail
BUILD=${VEXA_BUILD:?set VEXA_BUILD to a build folder}
ROUNDS=${ROUNDS:-3}
BENCH="$BUILD/bench/app_list_scroll/vexa_bench_list_scroll"
[ -x "$BENCH" ] || { echo "bench: $BENCH is missing; build it first" >&2; exit 1; }
MEDIA="$BUILD/bench/app_list_scroll/media"
exec /usr/bin/python3 - "$BENCH" "$MEDIA" "$ROUNDS" <<'PY'
import os, statistics, subprocess, sys
bench, media, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
figures = {"ours": [], "peer": []}
for _ in range(rounds):
    for mode in ("ours", "peer"):
        out = subprocess.run([bench, mode, media], check=True, capture_output=True, text=True,
                             env=env).stdout.split()
        if out[-1] != "all":
            raise SystemExit(f"bench: {mode} did not get every picture")
        figures[mode].append((float(out[2]), int(out[4])))
def median(mode, i):
    return statistics.median(f[i] for f in figures[mode])
print(f"{'':6} {'fps (median)':>14} {'memory gained':>15}")
for mode in ("ours", "peer"):
    print(f"{mode:6} {median(mode, 0):14.0f} {median(mode, 1) / 1024:12.1f} MB")
print(f"ratio  {median('ours', 0) / median('peer', 0):14.2f} "
      f"{median('ours', 1) / max(1, median('peer', 1)):15.2f}")
PY
