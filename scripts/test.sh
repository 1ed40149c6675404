#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# WebEngine's sandbox cannot run as root; only then is it turned off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# A private sound server when none runs (scripts/private-pulse.sh).
. scripts/private-pulse.sh
trap private_pulse_stop EXIT
private_pulse_start
cd "${BUILD_DIR:-build}"
# Tests that need a real X server get one from xvfb-run.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600
