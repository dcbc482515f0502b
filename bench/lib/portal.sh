# Sourced by benchmarks that need the stand-in portal.
#
# portal_bench_tools NAME...: sets APP, PORTAL, CLI and PLAY to the programs of $BUILD, and
# fails unless those named (APP, PORTAL, ...) have been built.
# shellcheck disable=SC2034  # for the script that sources this
portal_bench_tools() {
    APP="$BUILD/ui/vexavideo"
    PORTAL="$BUILD/tools/vexa-portal/vexa-portal"
    CLI="$BUILD/tools/vexa-cli/vexa-cli"
    PLAY="$BUILD/tools/vexa-play/vexa-play"
    local name
    for name in "$@"; do
        [ -x "${!name}" ] || { echo "bench: ${!name} is missing; build it first" >&2; exit 1; }
    done
}

# start_portal PORTAL: starts vexa-portal of $BUILD on
# loopback with its media in the build folder, writes the client configuration to
# $WORK/config.json, and returns once it serves. The caller's EXIT trap ends it by $PORTAL_PID.
start_portal() {
    local portal=$1
    "$portal" --media-dir "$BUILD/bench-portal-media" --write-config "$WORK/config.json" \
        >"$WORK/portal.log" 2>&1 &
    PORTAL_PID=$!
    for _ in $(seq 600); do
        grep -q "serving on" "$WORK/portal.log" && return 0
        sleep 0.2
    done
    echo "bench: the portal did not start; see $WORK/portal.log" >&2
    return 1
}
