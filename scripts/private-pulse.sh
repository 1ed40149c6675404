# Sourced by the test scripts. Sound: each Corvane process plays its tones into
# a null sink of its own on the sound server (corvane_sim_<pid>, which it loads
# itself) and captures that sink's monitor. When no server runs, a private one
# does, in a folder of its own, for this run only, with a null sink
# corvane_sim as its default for any other sound; it ends with the script
# (call private_pulse_stop from an EXIT trap).
PULSE_PID=
PULSE_DIR=
private_pulse_start() {
  pactl info >/dev/null 2>&1 && return 0
  PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pulse.XXXXXX")
  export PULSE_RUNTIME_PATH="$PULSE_DIR" PULSE_SERVER="unix:$PULSE_DIR/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=false --system=false \
    -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
    -L "module-null-sink sink_name=corvane_sim" --log-target=stderr 2>"$PULSE_DIR/log" &
  PULSE_PID=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink corvane_sim >/dev/null 2>&1 || true
}
private_pulse_stop() {
  if [ -n "$PULSE_PID" ]; then kill "$PULSE_PID" 2>/dev/null || true; wait "$PULSE_PID" 2>/dev/null || true; fi
  if [ -n "$PULSE_DIR" ]; then rm -rf "$PULSE_DIR"; fi
  return 0
}
