#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# WebEngine's sandbox cannot run as root; only then is it turned off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# Sound: the simulated Mac plays its tones into a null sink of the sound server
# and captures that sink's monitor. When no server runs, a private one does,
# in a folder of its own, for this run only.
if ! pactl info >/dev/null 2>&1; then
  PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pulse.XXXXXX")
  export PULSE_RUNTIME_PATH="$PULSE_DIR" PULSE_SERVER="unix:$PULSE_DIR/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=false --system=false \
    -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
    -L "module-null-sink sink_name=corvane_sim" --log-target=stderr 2>"$PULSE_DIR/log" &
  PULSE_PID=$!
  trap 'kill "$PULSE_PID" 2>/dev/null; wait "$PULSE_PID" 2>/dev/null; rm -rf "$PULSE_DIR"' EXIT
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink corvane_sim >/dev/null 2>&1 || true
fi
cd "${BUILD_DIR:-build}"
# Tests that need a real X server get one from xvfb-run.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600
