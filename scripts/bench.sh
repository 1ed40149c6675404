#!/usr/bin/env bash
# Launch benchmark (not a test): builds, then prints a table of medians.
#   scripts/bench.sh [--runs N] [--autorun-runs N] [--latency-ms MS] [--profiles a,b] [--temperature-profile P]
# Run it at a quiet moment; it is niced so that it disturbs others less, and
# the load average it prints says how quiet the machine was.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
export QT_QPA_PLATFORM=xcb
# The auto-run plays its tones through a sound server: a private one when none runs.
. scripts/private-pulse.sh
trap private_pulse_stop EXIT
private_pulse_start
nice xvfb-run -a -s "-screen 0 1600x1000x24" python3 bench/run_bench.py --build "${BUILD_DIR:-build}" "$@"
