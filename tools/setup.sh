#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
# With --tests also what only the tests need: Wine and the mingw compiler for the Windows
# practice program that the VDDS test runs under Wine.
set -euo pipefail
packages=(cmake g++ make ninja-build qt6-base-dev libcups2-dev qt6-multimedia-dev
  gstreamer1.0-plugins-good gstreamer1.0-libav fonts-liberation2 qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev python3-dbfread poppler-utils unrtf ffmpeg xvfb
  xauth clang libgl1-mesa-dev)
if [ "${1:-}" = "--tests" ]; then
  # cups: the print tests run a CUPS scheduler of their own.
  packages+=(wine64 g++-mingw-w64-x86-64 cups cups-client)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
