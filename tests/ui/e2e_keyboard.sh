#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb with the keyboard alone: Ctrl+O opens a stereo file through the
# dialog, Ctrl+A, Shift+Left five times, Ctrl+G types the range's start and keeps the end the
# keys left, Ctrl+1 zooms in, Delete, Ctrl+S. The saved file must be byte for byte what
# sonvira-cli writes for the same range. No pointer is used.
# usage: e2e_keyboard.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 120 "xdotool import python3" "$@"

# 2 s of 16-bit stereo at 44.1 kHz, the channels apart: 440 Hz left, 660 Hz right.
python3 - <<'PY'
import math, struct
rate, n = 44100, 88200
body = b''.join(struct.pack('<hh', round(9000 * math.sin(2 * math.pi * 440 * i / rate)),
                            round(5000 * math.sin(2 * math.pi * 660 * i / rate))) for i in range(n))
with open('test.wav', 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 36 + len(body)) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(body)) + body)
PY
cp test.wav original.wav

# Keys go to the window that has the X focus, and a freshly mapped one has none: give it the
# focus and wait until the server says it has it.
focus() {
  for _ in $(seq 50); do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]] && return 0
    sleep 0.1
  done
  fail "window $1 never got the keyboard focus"
}
# Waits until no visible window's name matches the regex.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window '$1' stayed open"
}

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true'
# As start_and_open starts it: Qt's own file dialog, the run's own settings, English.
QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$PWD/config" XDG_STATE_HOME="$PWD/state" LC_ALL=C.UTF-8 LANGUAGE= \
  "$app" >app.log 2>&1 &
app_pid=$!
wid=$(wait_window '^Sonvira$') || fail "the window did not appear"
focus "$wid"

xdotool key ctrl+o
dialog=$(wait_window '^Open$') || fail "Ctrl+O opened no dialog"
for attempt in 1 2 3; do
  focus "$dialog"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 30 test.wav
  xdotool key Return
  wait_window "$(caption_of test.wav)" 100 >/dev/null && break
  [[ $attempt == 3 ]] && fail "the file did not open"
  dialog=$(wait_window '^Open$' 20) || fail "the file did not open"
done
gone '^Open$'
focus "$wid"

# All of it, then the end five pixels' worth to the left: at the window's natural size one
# pixel of the 697-pixel view is a whole number of frames, 176400 / 697 values rounded to
# frames, 254 values.
xdotool key ctrl+a
for _ in 1 2 3 4 5; do xdotool key shift+Left; done
end=$((176400 - 5 * 254))

# Select Range offers the selection; the start is typed over, the end kept.
xdotool key ctrl+g
range=$(wait_window '^Select Range$') || fail "Ctrl+G opened no dialog"
focus "$range"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 0:0:0.5
sleep 0.3
import -window root range.png
xdotool key Return
gone '^Select Range$'
focus "$wid"

xdotool key ctrl+1
sleep 0.5
import -window root zoomed.png
xdotool key Delete
xdotool key ctrl+s
for _ in $(seq 100); do
  cmp -s test.wav original.wav || break
  sleep 0.1
done
cmp -s test.wav original.wav && fail "Ctrl+S did not save"
# The caption loses its unsaved mark once the file is written whole.
wait_window "^test\\.wav - Sonvira\$" 100 >/dev/null || fail "the caption still marks unsaved changes"
import -window root saved.png

"$cli" original.wav select 0:0:0.5 "$end" delete saveas expected.wav >cli.log 2>&1 || fail "sonvira-cli failed: $(cat cli.log)"
cmp test.wav expected.wav || fail "the saved file differs from sonvira-cli's for 0:0:0.5 .. $end (see $out)"
# The range really was cut: 0.5 s from the start (frame 22050, value 44101) to the kept end.
[[ $(stat -c %s test.wav) == $((44 + (176400 - (end - 44101 + 1)) * 2)) ]] || fail "the saved file has the wrong length"
echo "ok: keyboard-only run saved what sonvira-cli saves for 44101..$end"
