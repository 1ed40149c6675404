#!/usr/bin/env bash
# Runs one fuzz harness for a given time (and at most RUNS executions):
#   fuzz/run.sh HARNESS SECONDS [RUNS]
# It needs the clang build:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
#         -DCORVANE_FUZZ=ON -DCORVANE_BUILD_TESTS=OFF && cmake --build build-fuzz --target fuzz_HARNESS
# New inputs go to a working corpus outside the tree (${FUZZ_WORK:-build-fuzz/work}/HARNESS);
# the seeds in fuzz/corpus/HARNESS are only read. A crash leaves its input there too.
set -euo pipefail
cd "$(dirname "$0")/.."
harness=${1:?harness name, e.g. sysctl}
seconds=${2:?seconds to run}
runs=${3:-10000000}
bin=${FUZZ_BUILD:-build-fuzz}/fuzz/fuzz_$harness
work=${FUZZ_WORK:-build-fuzz/work}/$harness
[ -x "$bin" ] || { echo "no $bin: build it first (see the top of this script)" >&2; exit 1; }
mkdir -p "$work/corpus"
exec nice -n 10 "$bin" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$harness"
