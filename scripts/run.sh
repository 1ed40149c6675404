#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in services on loopback and
# launches Corvane on a simulated Mac (default profile unless CORVANE_PROFILE or
# --profile says otherwise). Extra arguments go to Corvane. When no sound
# server runs, a private one does for this run (scripts/private-pulse.sh), as
# for the tests. SIGTERM or SIGINT to the script ends Corvane first (the same
# signal, then its end awaited), then the services. CORVANE_RUN_NO_BUILD=1 runs
# the build already in BUILD_DIR, with neither setup nor build.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CORVANE_RUN_NO_BUILD:-0}" != 1 ]; then
  scripts/setup.sh
  scripts/build.sh
fi
corvane=
stop_signal=TERM
finish() {
  if [ -n "$corvane" ]; then
    kill -s "$stop_signal" "$corvane" 2>/dev/null || true
    wait "$corvane" 2>/dev/null || true
  fi
  kill "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
  rm -rf "$state"
  private_pulse_stop
}
state=$(mktemp -d)
python3 standin/corvane_standin.py --state-dir "$state" --parent-pid $$ &
standin=$!
. scripts/private-pulse.sh
trap finish EXIT
trap 'stop_signal=TERM; exit 143' TERM
trap 'stop_signal=INT; exit 130' INT
private_pulse_start
for _ in $(seq 300); do [ -f "$state/ready.json" ] && break; sleep 0.1; done
[ -f "$state/ready.json" ] || { echo "stand-in services did not start" >&2; exit 1; }
eval "$(python3 standin/corvane_standin.py --print-env "$state")"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# In the background, so that a signal to the script reaches its trap at once
# (bash runs a trap only after a foreground command ends).
"${BUILD_DIR:-build}"/corvane "$@" &
corvane=$!
status=0
wait "$corvane" || status=$?
corvane=
exit "$status"
