#!/usr/bin/env bash
# Builds the Wi-Fi, Bluetooth, camera and audio tests under ThreadSanitizer
# into its own build folder and runs them headless; any report fails the run.
#   scripts/tsan.sh             build and run
#   scripts/tsan.sh --no-build  run what is built
# Not part of scripts/test.sh: a second full build would double CI's time.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${TSAN_BUILD_DIR:-build-tsan}
build=1
[ "${1:-}" = "--no-build" ] && build=0

# The programs that hold the Wi-Fi, Bluetooth, camera and audio tests, and the
# tests in them. AsyncTask and the trace log are how the Wi-Fi read leaves the
# main thread, logs and comes back; the camera's frames go to a queue of their
# own and the sound plays and records on threads of its own.
PROGRAMS=(tst_ports_wireless tst_bluetooth tst_ports_autorun tst_ports_rules tst_asynctask tst_tracelog
  tst_camera tst_camera_platform tst_audio_pages tst_audio_rules tst_pitch)
TESTS='^((Wireless|BluetoothTest|PortsAutoRunTest|BluetoothRules|WifiRules|LocationRules|AsyncTask|AsyncTaskDeathTest'
TESTS+='|CameraPageTest|CameraRules|FrameAnalysis|FrameQueue|LoginCameraFacts|SimCamera|SimCameraFrames'
TESTS+='|AudioPageTest|MicrophoneSpeakerCheck|ToneRun|PitchDetector|SCListener)\.|TraceLog\.LinesFromManyThreads)'

if [ "$build" -eq 1 ]; then
  scripts/setup.sh
  # No build type: the flags below are the whole optimisation story.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE= \
    -DCMAKE_C_FLAGS="-fsanitize=thread -g -O1" -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DCORVANE_BUILD_BENCH=OFF
  cmake --build "$BUILD_DIR" -j"${JOBS:-2}" --target "${PROGRAMS[@]}"
fi

# The sanitizer's runtime needs the usual memory layout; a kernel with a
# randomised layout it cannot use gets the run without randomisation.
RUN=()
probe=$(mktemp -d "${TMPDIR:-/tmp}/corvane-tsan.XXXXXX")
trap 'rm -rf "$probe"' EXIT
echo 'int main(){return 0;}' >"$probe/p.c"
if cc -fsanitize=thread "$probe/p.c" -o "$probe/p" 2>/dev/null && ! "$probe/p" >/dev/null 2>&1; then
  RUN=(setarch "$(uname -m)" -R)
fi

export QT_QPA_PLATFORM=offscreen
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# The same private sound server as scripts/test.sh when none runs.
. "$ROOT/scripts/private-pulse.sh"
trap 'private_pulse_stop; rm -rf "$probe"' EXIT
private_pulse_start

# Every report goes to a file of its own as well, so that none is lost in a
# test's output; any such file fails the run.
LOGS="$ROOT/$BUILD_DIR/tsan-reports"
rm -rf "$LOGS" && mkdir -p "$LOGS"
# Debian's Qt, glib and the C library are not built with the sanitizer: their
# own reads, writes and futex locks are unseen, but the calls they make to
# malloc, free, memcpy or close would be, and would show as races with nothing
# between them. ignore_noninstrumented_modules leaves out only such calls made
# by a library itself (their locking calls still count); scripts/tsan.supp
# holds what else is left out, each entry with its reason.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$ROOT/scripts/tsan.supp log_path=$LOGS/report"

cd "$BUILD_DIR"
status=0
"${RUN[@]}" xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --output-on-failure --no-tests=error -j"${TEST_JOBS:-3}" --timeout 900 -R "$TESTS" || status=$?
if compgen -G "$LOGS/report*" >/dev/null; then
  echo "ThreadSanitizer reports:" >&2
  cat "$LOGS"/report* >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "ThreadSanitizer: no reports"
exit "$status"
