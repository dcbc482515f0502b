#!/usr/bin/env bash
# The main job: what the project can show end to end so far.
set -euo pipefail
: "${VEXA_BUILD:?run through ./vexa run}"
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
echo "vexa: the engine base is built; the player and the stand-in portal come with the next issues." >&2
exit 0
