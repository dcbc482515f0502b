# Sourced by the benchmarks: a lighttpd serving a folder on a free loopback port.
#
#   start_loopback_lighttpd ROOT WORK   sets LIGHTTPD_PORT and LIGHTTPD_PID, or fails
#   stop_loopback_lighttpd              stops it (safe to call twice, e.g. from an EXIT trap)
#
# Runs in the calling shell (not in $(...)), so the EXIT trap still knows the server's pid.

LIGHTTPD_PORT=""
LIGHTTPD_PID=""

start_loopback_lighttpd() {
    local root=$1 work=$2 port lighttpd
    lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        port=$((20000 + RANDOM % 40000))
        cat >"$work/lighttpd.conf" <<CONF
server.document-root = "$root"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/lighttpd-error.log"
mimetype.assign = ("" => "application/octet-stream")
CONF
        "$lighttpd" -D -f "$work/lighttpd.conf" &
        LIGHTTPD_PID=$!
        for _ in $(seq 50); do
            if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
                LIGHTTPD_PORT=$port
                return 0
            fi
            kill -0 "$LIGHTTPD_PID" 2>/dev/null || break
            sleep 0.1
        done
        stop_loopback_lighttpd
    done
    echo "lighttpd did not start (see $work/lighttpd-error.log)" >&2
    return 1
}

stop_loopback_lighttpd() {
    if [ -n "$LIGHTTPD_PID" ]; then
        kill "$LIGHTTPD_PID" 2>/dev/null || true
        wait "$LIGHTTPD_PID" 2>/dev/null || true
        LIGHTTPD_PID=""
    fi
}
