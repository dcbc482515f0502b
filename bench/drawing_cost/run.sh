#!/usr/bin/env bash
# CPU per minute of playback drawn in a window, and peak memory, against players a user could
# pick instead, in the same run, under one Xvfb (no GPU: Mesa's software OpenGL for all), on
# media ffmpeg makes here:
#   1. a 360p and a 1080p H.264 + AAC clip, 25 fps: vexa-play in a window against
#      mpv --vo=gpu --gpu-sw and ffplay, each with its window at the video's own size;
#   2. the app's engine player (vexavideo --play against vexa-portal on loopback) against
#      vexa-play in a window of the app's picture size, on the segments the video resolves to.
# CPU is read from /proc between STEADY_FROM seconds after the start and 2 s before the end, so
# start-up is left out; the median of ROUNDS rounds. Needs xvfb, mpv and ffmpeg (ffplay).
#   VEXA_BUILD=build/release bash bench/drawing_cost/run.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${VEXA_BUILD:?set VEXA_BUILD to a release build folder}
ROUNDS=${ROUNDS:-3}
SECONDS_OF_MEDIA=${SECONDS_OF_MEDIA:-20}
STEADY_FROM=${STEADY_FROM:-3}
# shellcheck source=bench/lib/portal.sh
. "$ROOT/bench/lib/portal.sh"
portal_bench_tools APP PORTAL CLI PLAY
for peer in Xvfb mpv ffplay ffmpeg; do
    command -v "$peer" >/dev/null || { echo "bench: $peer is not installed" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bench-drawing.XXXXXX")
XVFB_PID=""
PORTAL_PID=""
cleanup() {
    [ -z "$PORTAL_PID" ] || kill "$PORTAL_PID" 2>/dev/null || true
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A screen that takes a 1080p window whole; Xvfb names its display once it takes connections.
mkfifo "$WORK/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 2048x1536x24 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
read -r number <"$WORK/display"
export DISPLAY=":$number" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0

for size in 640x360 1920x1080; do
    ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=$size:rate=25:duration=$SECONDS_OF_MEDIA" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_OF_MEDIA" \
        -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -c:a aac -movflags +faststart \
        "$WORK/clip${size#*x}.mp4"
done

start_portal "$PORTAL"

/usr/bin/python3 -u - "$PLAY" "$APP" "$CLI" "$WORK" "$ROUNDS" "$SECONDS_OF_MEDIA" \
    "$STEADY_FROM" <<'PY'
import json, os, statistics, subprocess, sys, time
play, app, cli, work = sys.argv[1:5]
rounds, seconds, steady_from = int(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7])
tick = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def peak_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM"):
            return int(line.split()[1]) / 1024
    return 0.0

def steady(command, length, env=None):
    """CPU seconds per minute between steady_from and 2 s before `length`, and peak MB."""
    until = length - 2
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=env)
    try:
        time.sleep(steady_from)
        first = cpu_seconds(process.pid)
        time.sleep(until - steady_from)
        used = cpu_seconds(process.pid) - first
        peak = peak_mb(process.pid)
    finally:
        # ffplay can miss a SIGTERM that comes while it draws.
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return used * 60 / (until - steady_from), peak

def median_of(command, length, env=None):
    runs = [steady(command, length, env) for _ in range(rounds)]
    return statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)

def row(name, figures, against=None):
    cpu, peak = figures
    ratio = "" if against is None else f"   ratio {cpu / against[0]:.2f}"
    print(f"  {name:34s} {cpu:6.2f} CPU s/min  {peak:6.0f} MB peak{ratio}")

for height in (360, 1080):
    clip = os.path.join(work, f"clip{height}.mp4")
    ours = median_of([play, clip], seconds)
    mpv = median_of(["mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=gpu",
                     "--gpu-sw", clip], seconds)
    ffplay = median_of(["ffplay", "-v", "error", "-autoexit", clip], seconds)
    print(f"drawing_cost: {height}p H.264 25 fps in a window of its own size, "
          f"median of {rounds}")
    row("vexa-play", ours)
    row("mpv --vo=gpu --gpu-sw", mpv)
    row("ffplay", ffplay)
    print(f"  vexa-play / mpv: CPU {ours[0] / mpv[0]:.2f} (goal <= 1), "
          f"peak {ours[1] / mpv[1]:.2f} (goal <= 1 at 1080p)")
    print(f"  vexa-play / ffplay: CPU {ours[0] / ffplay[0]:.2f} (goal <= 1.2)")

config = os.path.join(work, "config.json")
env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "xdg"),
           XDG_CACHE_HOME=os.path.join(work, "cache"))
home = subprocess.run([cli, "--config", config, "channel", "12"], check=True,
                      capture_output=True, env=env).stdout.decode().splitlines()
video = json.loads(home[0])["videoInfoUrl"]
resolved = json.loads(subprocess.run([cli, "--config", config, "resolve", video], check=True,
                                     capture_output=True, env=env).stdout.decode())
playlist = os.path.join(work, "peer.m3u8")
with open(playlist, "w") as out:
    out.write(resolved["playlist"])
length = sum(float(line.split(":")[1].rstrip(",")) for line in resolved["playlist"].splitlines()
             if line.startswith("#EXTINF:"))
app_cpu = median_of([app, "--config", config, "--data-dir", os.path.join(work, "data"),
                     "--reachability", "wifi", "--play", video], length, env)
# The app shows the 16:9 picture 480 pixels wide in its landscape window.
peer = median_of([play, "--size", "480x270", "--cache", os.path.join(work, "peer-cache"),
                  playlist], length, env)
print(f"drawing_cost: the stand-in portal's video ({length:.0f} s, 320x180 drawn 480x270), "
      f"median of {rounds}")
row("vexavideo --play", app_cpu, peer)
row("vexa-play --size 480x270", peer)
print("  goal: the app at most 1.1 times vexa-play")
print(f"  (load average while measuring: {open('/proc/loadavg').read().split()[0]})")
PY
