# Sourced by the benchmarks: the CPU time (user + system) of whole runs, by GNU time.
#
#   cpu_seconds COMMAND...        user + system seconds of one run
#   median_cpu SETUP COMMAND...   the median over $ROUNDS runs; SETUP is evaluated before each
#   per_minute SECONDS            CPU seconds of a run as seconds per minute of
#                                 $SECONDS_OF_MEDIA played
#
# The caller sets WORK, a folder of its own, where each run's figures are written.

TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "GNU time (Debian package 'time') is needed" >&2; exit 1; }

cpu_seconds() {
    # A run that fails (a stale build without an option, a missing file) has no figure: it
    # would print as a cost of nothing.
    if ! "$TIME" -f '%U %S' -o "$WORK/time" "$@" >"$WORK/run.log" 2>&1; then
        echo "bench: this run failed: $*" >&2
        tail -n 5 "$WORK/run.log" >&2
        exit 1
    fi
    awk '{ printf "%.2f", $1 + $2 }' "$WORK/time"
}

median_cpu() {
    local setup=$1 values=()
    shift
    for _ in $(seq "$ROUNDS"); do
        eval "$setup"
        local value
        value=$(cpu_seconds "$@") || exit 1
        values+=("$value")
    done
    printf '%s\n' "${values[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

per_minute() { awk -v c="$1" -v s="$SECONDS_OF_MEDIA" 'BEGIN { printf "%.2f", c * 60 / s }'; }
