#!/usr/bin/env bash
# Downloads a 200 MB file from a loopback lighttpd with CHttpEasy and with curl in the same
# run, best of a few rounds each, and prints both throughputs and their ratio.
#   VEXA_BUILD=build/release bash bench/engine_net/run.sh
set -euo pipefail

BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
SIZE_MB=${SIZE_MB:-200}
FETCH="$BUILD/bench/engine_net/vexa_bench_http_fetch"
if [ ! -x "$FETCH" ]; then
    cmake --build "$BUILD" --target vexa_bench_http_fetch >&2
fi
# shellcheck source=bench/lib/loopback-lighttpd.sh
source "$(dirname "$0")/../lib/loopback-lighttpd.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-net.XXXXXX")
cleanup() {
    stop_loopback_lighttpd
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root"
head -c $((SIZE_MB * 1000 * 1000)) /dev/urandom >"$WORK/root/big.bin"

start_loopback_lighttpd "$WORK/root" "$WORK"
PORT=$LIGHTTPD_PORT
URL="http://127.0.0.1:$PORT/big.bin"
BYTES=$((SIZE_MB * 1000 * 1000))

best_ours=0
best_curl=0
for _ in $(seq "$ROUNDS"); do
    read -r got _ speed < <("$FETCH" "$URL")
    [ "$got" -eq "$BYTES" ] || { echo "CHttpEasy read $got of $BYTES bytes" >&2; exit 1; }
    speed=${speed%.*}
    [ "$speed" -gt "$best_ours" ] && best_ours=$speed
    speed=$(curl -s -o /dev/null -w '%{speed_download}' "$URL")
    speed=${speed%.*}
    [ "$speed" -gt "$best_curl" ] && best_curl=$speed
done

awk -v ours="$best_ours" -v curl="$best_curl" -v mb="$SIZE_MB" 'BEGIN {
    printf "engine_net: %d MB from loopback lighttpd, best of rounds\n", mb
    printf "  CHttpEasy  %8.1f MB/s\n", ours / 1e6
    printf "  curl       %8.1f MB/s\n", curl / 1e6
    printf "  ratio CHttpEasy/curl %.2f\n", ours / curl
}'
