#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb, driven by xdotool: open a file through the dialog, drag a selection,
# Ctrl+C, Insert mode from the menu by its access keys, Ctrl+V, Ctrl+S; the saved file must hold
# what sonvira-cli makes of the same gestures, and the screenshot must show the selection. Then
# F1 must hand the help page to the desktop's opener.
# usage: e2e_window.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 120 "xdotool import convert python3" "$@"
$probe tone test.wav 44100 2 440
cp test.wav original.wav

# Help goes through the desktop's opener: a stand-in records what it was asked to open.
mkdir -p bin
printf '#!/bin/sh\necho "$@" > "%s/help-opened"\n' "$out" > bin/xdg-open
chmod +x bin/xdg-open
export PATH="$out/bin:$PATH"

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true'
start_and_open test.wav

# Drag across picWave from 150 to 420 pixels (window-relative coordinates for xdotool).
y=$((wy - Y + wh / 2))
x0=$((wx - X + 150)); x1=$((wx - X + 420))
xdotool mousemove --window "$wid" $x0 $y mousedown 1 \
        mousemove --window "$wid" $((x0 + 90)) $y mousemove --window "$wid" $((x0 + 180)) $y \
        mousemove --window "$wid" $x1 $y mouseup 1
xdotool key ctrl+c
xdotool key alt+e
sleep 0.3
xdotool key m
sleep 0.3
xdotool key i
xdotool key ctrl+v
xdotool key ctrl+s
for _ in $(seq 100); do
  cmp -s test.wav original.wav || break
  sleep 0.1
done
cmp -s test.wav original.wav && fail "Ctrl+S did not save"
sleep 0.3
import -window root screenshot.png

# The saved file is what the same gestures give in sonvira-cli (96 dpi: 15 twips a pixel).
"$cli" test.wav print info print samples > saved.txt
read -r s e < <("$cli" original.wav press left $((150 * 15)) release left $((420 * 15)) print selection)
"$cli" original.wav press left $((150 * 15)) release left $((420 * 15)) copy mode insert paste \
  print info print samples > expected.txt
cmp -s saved.txt expected.txt || fail "the saved samples differ from sonvira-cli's (see $out)"
grep -qx "length $((88200 + e - s + 1))" saved.txt || fail "Insert did not grow the file by the selection"
length=$(awk '$1 == "length" { print $2 }' saved.txt)

# Pixels: black views, green outside and blue inside the selection (which keeps its numbers in
# the longer file), cyan in the selection view.
read -r -a c < <($probe colours screenshot.png "$wx" "$wy" "$ww" "$wh")
echo "picWave: ${c[*]}"
(( c[1] > ww * wh / 4 )) || fail "picWave is not black behind the waveform"
(( c[3] > 1000 && c[5] > 1000 )) || fail "picWave lacks green or blue"
(( c[9] == 0 )) || fail "picWave shows other colours"
from=$((s * ww / length - 2)) to=$((e * ww / length + 2))
(( c[11] >= from && c[13] <= to )) || fail "blue at ${c[11]}..${c[13]}, the selection at $from..$to"
read -r -a c < <($probe colours screenshot.png "$sx" "$sy" "$sw" "$sh")
echo "picSel: ${c[*]}"
(( c[7] > 1000 && c[1] > sw * sh / 4 )) || fail "picSel shows no cyan selection on black"
(( c[3] == 0 && c[5] == 0 && c[9] == 0 )) || fail "picSel shows other colours"

xdotool key F1
for _ in $(seq 100); do [[ -s help-opened ]] && break; sleep 0.1; done
[[ "$(cat help-opened 2>/dev/null)" == "file://$(dirname "$app")/index.htm" ]] ||
  fail "F1 did not open the help page beside the program: '$(cat help-opened 2>/dev/null)'"

xdotool key alt+F4 2>/dev/null || true
kill $app_pid 2>/dev/null || true
wait $app_pid 2>/dev/null || true
echo "window end to end: passed"
