#!/usr/bin/env bash
# From the tap (here: vexavideo --play) to the first picture on screen, against vexa-portal on
# loopback, on a display of its own (Xvfb). Beside it, in the same run, vexa-play opening the
# local playlist the same video resolves to: the engine's own floor, without the app, its
# resolving requests and its window.
#
#   VEXA_BUILD=build/release ROUNDS=7 bash bench/app_first_frame/run.sh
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

/usr/bin/python3 - "$APP" "$CLI" "$PLAY" "$WORK" "$ROUNDS" <<'PY'
import json, os, statistics, subprocess, sys, time
app, cli, play, work, rounds = sys.argv[1:5] + [int(sys.argv[5])]
config = os.path.join(work, "config.json")
env = dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0",
           XDG_DATA_HOME=os.path.join(work, "xdg"), XDG_CACHE_HOME=os.path.join(work, "cache"))
home = subprocess.run([cli, "--config", config, "channel", "12"], check=True,
                      capture_output=True, env=env).stdout.decode().splitlines()
video = json.loads(home[0])["videoInfoUrl"]

def app_once(i):
    start = time.monotonic()
    process = subprocess.Popen([app, "--config", config, "--data-dir", f"{work}/data{i}",
                                "--reachability", "wifi", "--play", video,
                                "--quit-when-playing"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    for line in process.stdout:
        if b"first frame drawn" in line:
            drawn = time.monotonic() - start
            break
    else:
        raise SystemExit("bench: the app never drew a picture")
    process.wait()
    return drawn * 1000

resolved = json.loads(subprocess.run([cli, "--config", config, "resolve", video], check=True,
                                     capture_output=True, env=env).stdout.decode())
# The same segments as the app's local playlist, written where vexa-play reads it.
playlist = os.path.join(work, "peer.m3u8")
with open(playlist, "w") as out:
    out.write(resolved["playlist"])

def play_once(i):
    start = time.monotonic()
    subprocess.run([play, "--headless", "--duration-limit", "0", "--cache",
                    f"{work}/cache{i}", playlist], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env)
    return (time.monotonic() - start) * 1000

app_once(0)  # the first start makes the database and warms the portal's media
ours = [app_once(i + 1) for i in range(rounds)]
peer = [play_once(i) for i in range(rounds)]
m_ours, m_peer = statistics.median(ours), statistics.median(peer)
print(f"vexavideo --play to the first picture drawn: median {m_ours:.0f} ms "
      f"(min {min(ours):.0f}, max {max(ours):.0f}) over {rounds} rounds")
print(f"vexa-play on the resolved playlist to its first picture and exit: median {m_peer:.0f} ms")
print(f"ratio app / vexa-play: {m_ours / m_peer:.2f}")
PY
