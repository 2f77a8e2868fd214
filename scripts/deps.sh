#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that a group of tasks needs and that are missing.
# usage: scripts/deps.sh GROUP...   (groups: build ui test bench)
set -euo pipefail

declare -A groups=(
  [build]="cmake g++ make pkg-config libgtest-dev libgmock-dev libfftw3-dev libacl1-dev libattr1-dev libtbb-dev libsamplerate0-dev zlib1g-dev"
  [ui]="qt6-base-dev qt6-multimedia-dev libxkbcommon-dev gstreamer1.0-plugins-good qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libqt6svg6 libpulse-dev"
  [test]="clang libclang-rt-14-dev xvfb xauth xdotool imagemagick x11-apps pulseaudio pulseaudio-utils xdg-utils python3 desktop-file-utils appstream man-db groff-base dpkg-dev bash-completion sox ffmpeg sndfile-programs espeak-ng lintian dbus-daemon at-spi2-core python3-pyatspi"
  [bench]="libbenchmark-dev sox hyperfine time xvfb xauth xdotool x11-apps"
)

wanted=()
for g in "$@"; do
  [[ -n "${groups[$g]+x}" ]] || { echo "deps.sh: unknown group '$g'" >&2; exit 2; }
  for p in ${groups[$g]}; do wanted+=("$p"); done
done

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -o DPkg::Lock::Timeout=300
$sudo apt-get install -y -o DPkg::Lock::Timeout=300 "${missing[@]}"
