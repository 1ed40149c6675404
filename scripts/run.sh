#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in services on loopback and
# launches Corvane on a simulated Mac (default profile unless CORVANE_PROFILE or
# --profile says otherwise). Extra arguments go to Corvane. When no sound
# server runs, a private one does for this run (scripts/private-pulse.sh), as
# for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
state=$(mktemp -d)
python3 standin/corvane_standin.py --state-dir "$state" --parent-pid $$ &
standin=$!
. scripts/private-pulse.sh
trap 'kill $standin 2>/dev/null || true; rm -rf "$state"; private_pulse_stop' EXIT
private_pulse_start
for _ in $(seq 300); do [ -f "$state/ready.json" ] && break; sleep 0.1; done
[ -f "$state/ready.json" ] || { echo "stand-in services did not start" >&2; exit 1; }
eval "$(python3 standin/corvane_standin.py --print-env "$state")"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
"${BUILD_DIR:-build}"/corvane "$@"
