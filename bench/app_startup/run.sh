#!/usr/bin/env bash
# Start-up of the app: from the process's start to the first rows of the daily top list
# drawn, against vexa-portal on loopback, on Qt's offscreen platform (no display needed).
# Beside it, in the same run, the command-line client fetching and printing the same list:
# the floor that the network and the portal set. Goal: the app within 400 ms.
#
#   VEXA_BUILD=build/release ROUNDS=7 bash bench/app_startup/run.sh
set -euo pipefail
BUILD=${VEXA_BUILD:?set VEXA_BUILD to a build folder}
ROUNDS=${ROUNDS:-7}
# shellcheck source=bench/lib/portal.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib/portal.sh"
portal_bench_tools APP PORTAL CLI
WORK=$(mktemp -d)
trap 'kill $PORTAL_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
start_portal "$PORTAL"

/usr/bin/python3 - "$APP" "$CLI" "$WORK" "$ROUNDS" <<'PY'
import os, statistics, subprocess, sys, time
app, cli, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
config = os.path.join(work, "config.json")
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0")

def app_once(i):
    start = time.monotonic()
    process = subprocess.Popen([app, "--config", config, "--data-dir", f"{work}/data{i}",
                                "--reachability", "wifi", "--quit-when-listed"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    for line in process.stdout:
        if b"rows drawn" in line:
            drawn = time.monotonic() - start
            break
    else:
        raise SystemExit("bench: the app never drew the top list")
    process.wait()
    return drawn * 1000

def cli_once(_):
    start = time.monotonic()
    subprocess.run([cli, "--config", config, "top", "14", "0"], check=True,
                   stdout=subprocess.DEVNULL, env=env)
    return (time.monotonic() - start) * 1000

app_once(0)  # the first start makes the database; it is not what a user meets each day
ours = [app_once(i + 1) for i in range(rounds)]
peer = [cli_once(i) for i in range(rounds)]
m_ours, m_peer = statistics.median(ours), statistics.median(peer)
print(f"app start to first top-list rows drawn: median {m_ours:.0f} ms "
      f"(min {min(ours):.0f}, max {max(ours):.0f}) over {rounds} rounds; goal 400 ms")
print(f"vexa-cli fetching and printing the same list: median {m_peer:.0f} ms")
print(f"ratio app / command line: {m_ours / m_peer:.2f}")
PY
