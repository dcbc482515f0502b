#!/usr/bin/env bash
# The main job: the stand-in portal on loopback and the app, vexavideo, against it in a
# window when there is a display. Without one (or with a VIDEO_ID), a demo video is looked
# up and resolved through the portal like the app does (channel list, detail, play list,
# local playlist) and played through the engine's playlist player and segment cache,
# headless with a progress line.
#
#   ./vexa run [VIDEO_ID]
set -euo pipefail
BUILD=${VEXA_BUILD:?run this through ./vexa run}
DEMO="$BUILD/demo"
PORTAL="$BUILD/tools/vexa-portal/vexa-portal"
CLI="$BUILD/tools/vexa-cli/vexa-cli"
PLAY="$BUILD/tools/vexa-play/vexa-play"
APP="$BUILD/ui/vexavideo"

say() { printf '\033[1mdemo:\033[0m %s\n' "$*" >&2; }
die() { printf 'demo: error: %s\n' "$*" >&2; exit 1; }

for tool in "$PORTAL" "$CLI" "$PLAY"; do
    [ -x "$tool" ] || die "$tool is missing; build with ./vexa build"
done
mkdir -p "$DEMO"
# The client keeps its database and playlists under the demo folder, not in the user's.
export XDG_DATA_HOME="$DEMO/data"
export XDG_CACHE_HOME="$DEMO/cache"

PORTAL_PID=""
stop_portal() {
    if [ -n "$PORTAL_PID" ]; then
        kill "$PORTAL_PID" 2>/dev/null || true
        wait "$PORTAL_PID" 2>/dev/null || true
        PORTAL_PID=""
    fi
}
trap stop_portal EXIT
trap 'exit 130' INT TERM

say "starting the stand-in portal (the first start makes its media with ffmpeg)"
"$PORTAL" --port 0 --media-dir "$DEMO/media" --write-config "$DEMO/config.json" \
    >"$DEMO/portal.log" 2>&1 &
PORTAL_PID=$!
for _ in $(seq 600); do
    grep -q "serving on" "$DEMO/portal.log" && break
    kill -0 "$PORTAL_PID" 2>/dev/null || die "the portal did not start: $(tail -3 "$DEMO/portal.log")"
    sleep 0.2
done
grep -q "serving on" "$DEMO/portal.log" || die "the portal did not answer in time"
say "$(grep "serving on" "$DEMO/portal.log" | sed 's/^vexa-portal: //')"

if [ $# -eq 0 ] && [ -n "${DISPLAY:-}" ] && [ -x "$APP" ]; then
    say "opening vexavideo in a window (close it to stop)"
    set +e
    "$APP" --config "$DEMO/config.json" 2>"$DEMO/app.err"
    status=$?
    set -e
    if [ $status -eq 0 ]; then
        say "done"
        exit 0
    fi
    if ! grep -qi "could not connect to display\|could not load the qt platform" "$DEMO/app.err"; then
        cat "$DEMO/app.err" >&2
        exit $status
    fi
    say "the display cannot be used ($(grep -i display "$DEMO/app.err" | head -1)); the headless demo instead"
elif [ $# -eq 0 ]; then
    say "no display: the app needs a window, so here is the headless demo"
fi

cli() { "$CLI" --config "$DEMO/config.json" "$@"; }
field() { sed -n "s/.*\"$1\":\"\\{0,1\\}\\([^\",]*\\).*/\\1/p" | head -1; }

VIDEO_ID=${1:-}
if [ -z "$VIDEO_ID" ]; then
    list=$(cli channel 12) || die "the home channel's list could not be had"
    first=${list%%$'\n'*}
    info_url=$(printf '%s' "$first" | field videoInfoUrl)
    [ -n "$info_url" ] || die "the home channel's list is empty"
    detail=$(cli detail "$info_url") || die "the detail of $info_url could not be had"
    VIDEO_ID=$(printf '%s' "$detail" | field videoId)
    title=$(printf '%s' "$detail" | field title)
    say "first video of the home channel: $title (id $VIDEO_ID)"
fi
case $VIDEO_ID in '' | *[!0-9]*) die "a video id is a number, not '$VIDEO_ID'" ;; esac

# A local playlist is written once and names the portal's address of that run; the portal
# has a new port each run, so the old one (and the segments cached beside it) go first.
rm -rf "$XDG_DATA_HOME/vexavideo/temp/$VIDEO_ID"
playlist=$(cli playlist "$VIDEO_ID") || die "the play list of video $VIDEO_ID could not be had"
path=$(printf '%s' "$playlist" | field path)
duration_ms=$(printf '%s' "$playlist" | sed -n 's/.*"duration":\([0-9]*\).*/\1/p')
say "local playlist $path ($((duration_ms / 1000)) s)"

if [ ! -e /dev/snd ] && [ -z "${SDL_AUDIODRIVER:-}" ]; then
    say "no sound device: the audio plays to SDL's dummy driver"
    export SDL_AUDIODRIVER=dummy
fi
args=(--progress "$path")
if [ -n "${DISPLAY:-}" ]; then
    say "playing in a window (space pauses, arrows seek 10 s, q quits)"
    set +e
    "$PLAY" "${args[@]}" 2>"$DEMO/play-window.err"
    status=$?
    set -e
    if [ $status -ne 0 ] && grep -q "no window" "$DEMO/play-window.err"; then
        say "the display cannot be used ($(head -1 "$DEMO/play-window.err")); playing headless"
        "$PLAY" --headless "${args[@]}"
    else
        cat "$DEMO/play-window.err" >&2
        exit $status
    fi
else
    say "no display: playing headless"
    "$PLAY" --headless "${args[@]}"
fi
say "done"
