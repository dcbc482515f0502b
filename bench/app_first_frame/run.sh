#!/usr/bin/env bash
# From the tap (here: vexavideo --play) to the first picture on screen, against vexa-portal on
# loopback, on a display of its own (Xvfb). Beside it, in the same rounds, vexa-play opening the
# local playlist the same video resolves to, in a window of its own on the same display, from
# its start to its first picture: the engine's own floor with a window and its GL context made,
# but without the app's start-up (its database, its screens) and without resolving the video
# (the app asks the portal for the detail and the play list first). The app is measured twice:
# started with --play (its own start-up included), and tapped while it runs (a second start
# hands the video to the running app, as a browser's link does; from that second start to the
# running app's picture). Rounds alternate between them (the machine is shared), and the
# medians are compared.
#
#   VEXA_BUILD=build/release ROUNDS=7 bash bench/app_first_frame/run.sh
#
# LATENCY_MS=N: the portal answers everything (the app's requests, every segment) N ms late,
# as a phone's network would.
# VEXA_BASELINE=DIR: another build's vexavideo (DIR/ui/vexavideo, e.g. a copy of one made
# before a change) runs in the same rounds too, against the same portal.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ -z "${VEXA_BENCH_DISPLAY:-}" ]; then
    VEXA_BENCH_DISPLAY=1 exec "$ROOT/tests/ui/with_display.sh" bash "${BASH_SOURCE[0]}"
fi
BUILD=${VEXA_BUILD:?set VEXA_BUILD to a build folder}
ROUNDS=${ROUNDS:-7}
# shellcheck source=bench/lib/portal.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib/portal.sh"
portal_bench_tools APP PORTAL CLI PLAY
WORK=$(mktemp -d)
trap 'kill $PORTAL_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
start_portal "$PORTAL"
if [ "${LATENCY_MS:-0}" -gt 0 ]; then
    base=$(sed -n 's/^vexa-portal: serving on \([^ ]*\).*/\1/p' "$WORK/portal.log")
    curl -fsS -d "" "$base/_knobs?latency=$LATENCY_MS" >/dev/null
fi

BASELINE_APP=
if [ -n "${VEXA_BASELINE:-}" ]; then
    BASELINE_APP="$VEXA_BASELINE/ui/vexavideo"
    [ -x "$BASELINE_APP" ] || { echo "bench: $BASELINE_APP is missing" >&2; exit 1; }
fi

/usr/bin/python3 - "$APP" "$CLI" "$PLAY" "$WORK" "$ROUNDS" "$BASELINE_APP" <<'PY'
import json, os, statistics, subprocess, sys, time
app, cli, play, work, rounds, baseline = sys.argv[1:5] + [int(sys.argv[5]), sys.argv[6]]
config = os.path.join(work, "config.json")
env = dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0",
           XDG_DATA_HOME=os.path.join(work, "xdg"), XDG_CACHE_HOME=os.path.join(work, "cache"))
# A running app is found on the session bus, else through a socket in XDG_RUNTIME_DIR: the
# bench's apps use sockets of their own, never an app of the desktop's.
env.pop("DBUS_SESSION_BUS_ADDRESS", None)
home = subprocess.run([cli, "--config", config, "channel", "12"], check=True,
                      capture_output=True, env=env).stdout.decode().splitlines()
video = json.loads(home[0])["videoInfoUrl"]

def seen_ms(process, start, marker, what):
    """Milliseconds from `start` to the first line of the process's standard output holding
    `marker`."""
    for line in process.stdout:
        if marker in line:
            return (time.monotonic() - start) * 1000
    process.wait()
    raise SystemExit(f"bench: {what} never drew a picture")

def first_line_ms(command, marker, what):
    """seen_ms from starting `command`; the process is ended once the line is seen."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=env)
    seen = seen_ms(process, start, marker, what)
    if process.poll() is None:
        process.kill()
    process.wait()
    return seen

def app_once(program, data):
    return first_line_ms([program, "--config", config, "--data-dir", f"{work}/{data}",
                          "--reachability", "wifi", "--play", video, "--quit-when-playing"],
                         b"first frame drawn", program)

def tap_once(program, data):
    runtime = os.path.join(work, "run-" + data)
    os.makedirs(runtime, mode=0o700)
    tap_env = dict(env, XDG_RUNTIME_DIR=runtime)
    log = os.path.join(work, data + ".log")
    with open(log, "wb") as errors:
        running = subprocess.Popen([program, "--config", config, "--data-dir", f"{work}/{data}",
                                    "--reachability", "wifi", "--quit-when-playing"],
                                   stdout=subprocess.PIPE, stderr=errors, env=tap_env)
    # Listening, and left a second to settle (its home page comes from the portal), as an
    # app is before a tap.
    for _ in range(300):
        with open(log, "rb") as errors:
            if b"a later start reaches this window" in errors.read():
                break
        time.sleep(0.05)
    else:
        running.kill()
        raise SystemExit(f"bench: {program} never listened for a second start")
    time.sleep(1)
    start = time.monotonic()
    subprocess.run([program, "--config", config, "--play", video], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=tap_env)
    seen = seen_ms(running, start, b"first frame drawn", "the running " + program)
    running.wait()
    return seen

resolved = json.loads(subprocess.run([cli, "--config", config, "resolve", video], check=True,
                                     capture_output=True, env=env).stdout.decode())
# The same segments as the app's local playlist, written where vexa-play reads it.
playlist = os.path.join(work, "peer.m3u8")
with open(playlist, "w") as out:
    out.write(resolved["playlist"])

def play_once(i):
    # --frame-md5 writes a line for each picture as it is handed to the window to draw.
    return first_line_ms([play, "--frame-md5", "--duration-limit", "1000", "--cache",
                          f"{work}/cache{i}", playlist], b" ", "vexa-play")

programs = [("vexavideo --play", lambda i: app_once(app, f"data{i}")),
            ("tap in the running vexavideo", lambda i: tap_once(app, f"tap{i}"))]
if baseline:
    programs += [("baseline vexavideo --play", lambda i: app_once(baseline, f"base{i}")),
                 ("tap in the running baseline", lambda i: tap_once(baseline, f"basetap{i}"))]
programs.append(("vexa-play in a window", play_once))
app_once(app, "data0")  # the first start makes the database and warms the portal's media
if baseline:
    app_once(baseline, "base0")
times = {name: [] for name, _ in programs}
for i in range(1, rounds + 1):
    for name, once in programs:
        times[name].append(once(i))
for name, values in times.items():
    print(f"{name} to its first picture: median {statistics.median(values):.0f} ms "
          f"(min {min(values):.0f}, max {max(values):.0f}) over {rounds} rounds")
m_peer = statistics.median(times["vexa-play in a window"])
for name, _ in programs[:-1]:
    print(f"ratio {name} / vexa-play: {statistics.median(times[name]) / m_peer:.2f}")
PY
