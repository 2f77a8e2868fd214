#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the window with accessibility on, under its own X server, session bus and AT-SPI
# registry, and lets accessibility_probe.py use it as a screen reader would.
# usage: accessibility.sh SONVIRA PROBE
set -uo pipefail
launcher=/usr/libexec/at-spi-bus-launcher
if [[ $1 != --inside ]]; then
  for tool in xvfb-run dbus-run-session xdotool sox; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  [[ -x $launcher ]] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
  tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT
  sox -n -r 44100 -c 2 -b 16 "$tmp/tone.wav" synth 3 sine 440 2>/dev/null || { echo "FAIL: sox made no file"; exit 1; }
  xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    bash "$0" --inside "$(realpath "$1")" "$(realpath "$2")" "$tmp"
  exit $?
fi

app=$2 probe=$3 tmp=$4
# A home and runtime folder of the test's own: nothing of the user's is read or written.
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run LC_ALL=C LANG=C
unset LANGUAGE
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
"$launcher" --launch-immediately >"$tmp/bus.log" 2>&1 & bus=$!
sleep 1
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" "$tmp/tone.wav" >"$tmp/app.log" 2>&1 & pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'tone\.wav' | head -1)
[[ -n $wid ]] || { cat "$tmp/app.log"; echo "FAIL: the window did not appear"; kill $pid $bus; exit 1; }
# Without a window manager a new window has no keyboard focus.
xdotool windowfocus --sync "$wid"
/usr/bin/python3 "$probe"; rc=$?
kill $pid $bus 2>/dev/null
wait $pid 2>/dev/null
exit $rc
