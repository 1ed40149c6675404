#!/usr/bin/env bash
# scripts/run.sh ended by SIGTERM or SIGINT ends the Corvane it started (the
# same signal) and its services: nothing it started runs on. Processes are
# found by id (the script's children), never by name. Runs the build at hand,
# once reached through a symbolic link, as in a checkout reached through one.
# Usage: run_script_signal.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
ln -s "$(cd "$1" && pwd)" "$work/linked-build"
leftover=()
cleanup() {
  for p in "${leftover[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Running, not a zombie left for its parent.
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
children() { cat /proc/"$1"/task/*/children 2>/dev/null; }
# Whether pid has a handler for signal number n.
catches() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> ($2 - 1)) & 1))
}

for sig in TERM INT; do
  num=$(kill -l "$sig")
  if [ "$sig" = TERM ]; then build=$work/linked-build; else build=$(cd "$1" && pwd); fi
  # The kernel names a program by its physical path, however it was started.
  corvane=$(readlink -f "$build/corvane")
  # A background job of a script starts with SIGINT ignored, which its own trap
  # could not undo; the operator's terminal gives run.sh the default.
  TMPDIR=$work BUILD_DIR=$build CORVANE_RUN_NO_BUILD=1 QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    env --default-signal=INT "$root/scripts/run.sh" >"$work/run.$sig.log" 2>&1 &
  script=$!
  app=
  standin=
  for _ in $(seq 600); do
    for c in $(children "$script"); do
      exe=$(readlink "/proc/$c/exe" 2>/dev/null) || continue
      if [ "$exe" = "$corvane" ]; then app=$c; elif [ -z "$standin" ] && grep -q corvane_standin "/proc/$c/cmdline" 2>/dev/null; then standin=$c; fi
    done
    # Corvane is up once its own signal handlers are.
    [ -n "$app" ] && catches "$app" 15 && catches "$app" 2 && break
    alive "$script" || break
    sleep 0.1
  done
  [ -n "$app" ] || { cat "$work/run.$sig.log" >&2; fail "run.sh did not start corvane"; }
  [ -n "$standin" ] || fail "run.sh did not start the stand-in"
  leftover+=("$app" "$standin")

  kill -s "$sig" "$script"
  for _ in $(seq 600); do alive "$script" || break; sleep 0.1; done
  alive "$script" && fail "SIG$sig: run.sh still runs after 60 s"
  wait "$script"
  status=$?
  alive "$app" && fail "SIG$sig: corvane ($app) runs on after run.sh ended"
  alive "$standin" && fail "SIG$sig: the stand-in ($standin) runs on after run.sh ended"
  [ "$status" -eq $((128 + num)) ] || fail "SIG$sig: run.sh ended with status $status"
  echo "SIG$sig: run.sh ended corvane ($app) and the stand-in ($standin), status $status"
done
