#!/bin/sh
# Runs a command on a private Xvfb display of its own, which Xvfb picks and reports through
# -displayfd once it takes connections, and ends the server afterwards.
set -eu
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r number <"$work/display"
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
