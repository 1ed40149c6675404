#!/usr/bin/env bash
# Installs what building and running Corvane needs on Debian 12, when missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-charts-dev qt6-multimedia-dev libqt6opengl6-dev libgl-dev
  libkissfft-dev libzxing-dev libopencv-dev opencv-data libgtest-dev libgmock-dev
  python3 openssl libssl-dev xvfb xauth libxtst-dev xdotool clang-format ccache
  # xprop: the shutdown tests tell an application's sheet from its main window.
  x11-utils
  # Sound: the simulated Mac plays and records through libpulse (the layer Qt
  # Multimedia 6.4 itself uses for raw audio; its GStreamer and FFmpeg plugins
  # serve only media players and cameras); the main and test commands run a
  # private PulseAudio server with a null sink when none runs
  # (scripts/private-pulse.sh).
  libpulse-dev pulseaudio pulseaudio-utils
  # The agreement download reports broken framing through libcurl (core/base/FormDownload.h).
  libcurl4-openssl-dev zlib1g-dev
  # The main window hears the window manager's close request itself (core/app/WindowCloseRequests.h).
  libxcb1-dev
  # The pitch benchmark compares the detector with aubio (bench/pitch_main.cpp).
  libaubio-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
