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
LIGHTTPD=$(command -v lighttpd || echo /usr/sbin/lighttpd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-net.XXXXXX")
SERVER_PID=""
cleanup() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root"
head -c $((SIZE_MB * 1000 * 1000)) /dev/urandom >"$WORK/root/big.bin"

start_server() {
    local port
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        port=$((20000 + RANDOM % 40000))
        cat >"$WORK/lighttpd.conf" <<CONF
server.document-root = "$WORK/root"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$WORK/error.log"
mimetype.assign = ("" => "application/octet-stream")
CONF
        "$LIGHTTPD" -D -f "$WORK/lighttpd.conf" &
        SERVER_PID=$!
        for _ in $(seq 50); do
            if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
                echo "$port"
                return 0
            fi
            kill -0 "$SERVER_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
        SERVER_PID=""
    done
    echo "lighttpd did not start" >&2
    return 1
}

PORT=$(start_server)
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
