#!/usr/bin/env bash
# vexa-fetch against curl on the same playlist served by a loopback lighttpd, in three
# shapes: one 200 MB segment, 100 segments of 2 MB, 1000 segments of 64 KiB (or the one
# SEGMENTS x SEGMENT_BYTES given). vexa-fetch downloads the playlist into an empty cache
# folder; curl fetches the same segment URLs one after another in one process. Prints the best time of
# each over a few rounds, their ratio, and the peak memory (maximum resident set) of both.
# vexa-fetch puts the data on disk before a map claims it (one flush for every header gathered
# in a tenth of a second, off the download's path) and before it reports the playlist done;
# curl leaves its files in the page cache and pays for no flush at all.
#   VEXA_BUILD=build/release bash bench/engine_cache/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
if [ -z "${SEGMENTS:-}" ]; then
    for shape in "1 200000000" "100 2000000" "1000 65536"; do
        read -r count bytes <<<"$shape"
        SEGMENTS=$count SEGMENT_BYTES=$bytes bash "$0"
    done
    exit 0
fi
ROUNDS=${ROUNDS:-3}
SEGMENT_BYTES=${SEGMENT_BYTES:-2000000}
FETCH="$BUILD/tools/vexa-fetch/vexa-fetch"
if [ ! -x "$FETCH" ]; then
    cmake --build "$BUILD" --target vexa-fetch >&2
fi
# shellcheck source=bench/lib/loopback-lighttpd.sh
source "$(dirname "$0")/../lib/loopback-lighttpd.sh"
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "GNU time (Debian package 'time') is needed for the peak memory" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-cache.XXXXXX")
cleanup() {
    stop_loopback_lighttpd
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root/hls"
{
    echo "#EXTM3U"
    echo "#EXT-X-TARGETDURATION:10"
    for i in $(seq 0 $((SEGMENTS - 1))); do
        head -c "$SEGMENT_BYTES" /dev/urandom >"$WORK/root/hls/seg$i.ts"
        echo "#EXTINF:10,"
        echo "seg$i.ts"
    done
    echo "#EXT-X-ENDLIST"
} >"$WORK/root/hls/index.m3u8"

start_loopback_lighttpd "$WORK/root" "$WORK"
PORT=$LIGHTTPD_PORT
BASE="http://127.0.0.1:$PORT/hls"

CURL_ARGS=()
for i in $(seq 0 $((SEGMENTS - 1))); do
    CURL_ARGS+=(-o "$WORK/curl/seg$i.ts" "$BASE/seg$i.ts")
done

# run_timed OUTFILE COMMAND... : prints "seconds peak_kib". What the previous round left in
# the page cache is written out first, so neither program pays for the other's data.
run_timed() {
    local out=$1
    shift
    sync
    "$TIME" -f "%e %M" -o "$out" "$@" >/dev/null
    cat "$out"
}

best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a > b) ? a : b }'; }

ours_time="" ours_mem="" curl_time="" curl_mem=""
for _ in $(seq "$ROUNDS"); do
    rm -rf "$WORK/cache" "$WORK/curl"
    mkdir -p "$WORK/curl"
    read -r t m < <(run_timed "$WORK/ours.time" "$FETCH" --quiet "$BASE/index.m3u8" "$WORK/cache")
    ours_time=$(best "$t" "$ours_time")
    ours_mem=$(max "$m" "$ours_mem")
    read -r t m < <(run_timed "$WORK/curl.time" curl -s "${CURL_ARGS[@]}")
    curl_time=$(best "$t" "$curl_time")
    curl_mem=$(max "$m" "$curl_mem")
done

# Both got every byte.
for i in 0 $((SEGMENTS / 2)) $((SEGMENTS - 1)); do
    header=$(stat -c %s "$WORK/cache/$i.mav")
    body=$((header - SEGMENT_BYTES))
    cmp -s <(tail -c "$SEGMENT_BYTES" "$WORK/cache/$i.mav") "$WORK/root/hls/seg$i.ts" ||
        { echo "segment $i differs in the cache (header $body bytes)" >&2; exit 1; }
    cmp -s "$WORK/curl/seg$i.ts" "$WORK/root/hls/seg$i.ts" || { echo "curl's segment $i differs" >&2; exit 1; }
done

total_mb=$(awk -v n="$SEGMENTS" -v s="$SEGMENT_BYTES" 'BEGIN { printf "%.0f", n * s / 1e6 }')
printf 'playlist of %s segments, %s MB, loopback lighttpd, best of %s rounds\n' "$SEGMENTS" "$total_mb" "$ROUNDS"
printf '  vexa-fetch: %6.2f s  peak memory %6d KiB\n' "$ours_time" "$ours_mem"
printf '  curl:       %6.2f s  peak memory %6d KiB\n' "$curl_time" "$curl_mem"
awk -v o="$ours_time" -v c="$curl_time" -v om="$ours_mem" -v cm="$curl_mem" 'BEGIN {
    printf "  time ratio vexa-fetch/curl: %.2f (goal: 1.1 for large segments, 2 for 1000 small)\n", (c > 0 ? o / c : 0)
    printf "  memory ratio vexa-fetch/curl: %.2f\n", (cm > 0 ? om / cm : 0)
}'
