#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb, driven by xdotool: a drag is drawn while the button is still held,
# the end of the selection dragged on from its edge moves alone, and a drag in the magnified view
# keeps that view's picture, with its guide line, until the release. Delete and Ctrl+S then save
# what sonvira-cli makes of the selection the gestures leave.
# usage: e2e_drag.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 120 "xdotool import convert python3" "$@"
export XDG_CONFIG_HOME=$out/config XDG_STATE_HOME=$out/state HOME=$out
$probe tone test.wav 44100 2 440  # mono, 2 s
cp test.wav original.wav

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true'
start_and_open test.wav

# Screen coordinates; the views' rows from start_and_open.
y=$((wy + wh / 2)) sely=$((sy + sh / 2))
# colours FILE VIEW...: the counts of the rectangle of picWave (w) or picSel (s) into c.
colours() {
  if [[ $2 == w ]]; then read -r -a c < <($probe colours "$1" "$wx" "$wy" "$ww" "$wh")
  else read -r -a c < <($probe colours "$1" "$sx" "$sy" "$sw" "$sh"); fi
}
near() { (( $1 >= $2 - 3 && $1 <= $2 + 3 )); }

# 1. Held from 150 to 340: blue under the stretch before the release, the labels with it.
xdotool mousemove $((wx + 150)) $y mousedown 1
for x in 200 250 300 340; do xdotool mousemove $((wx + x)) $y; sleep 0.05; done
sleep 0.5
import -window root 1-held.png
colours 1-held.png w
echo "held: ${c[*]}"
near "${c[11]}" 150 && near "${c[13]}" 340 || fail "while held, blue at ${c[11]}..${c[13]}, not 150..340"
colours 1-held.png s
(( c[7] > 1000 )) || fail "while held, picSel shows no selection"
xdotool mouseup 1
sleep 0.3

# 2. The end, pressed 2 pixels past it, dragged on to 500: the start stays at 150.
xdotool mousemove $((wx + 342)) $y mousedown 1
for x in 400 450 500; do xdotool mousemove $((wx + x)) $y; sleep 0.05; done
sleep 0.5
import -window root 2-edge.png
colours 2-edge.png w
echo "edge: ${c[*]}"
near "${c[11]}" 150 && near "${c[13]}" 500 || fail "the end dragged: blue at ${c[11]}..${c[13]}, not 150..500"
xdotool mouseup 1
sleep 0.3

# 3. In picSel, from its left fifth: the start moves; picSel keeps its picture meanwhile and shows
# the white guide line (the only colour of its kind there), picWave follows.
import -window root 3-before.png
colours 3-before.png s
before=("${c[@]}")
xdotool mousemove $((sx + sw / 5)) $sely mousedown 1
for f in 25 30; do xdotool mousemove $((sx + sw * f / 100)) $sely; sleep 0.05; done
sleep 0.5
import -window root 4-magnified.png
colours 4-magnified.png s
echo "magnified, held: ${c[*]} (before: ${before[*]})"
(( c[9] > 0 )) || fail "no guide line in picSel while its edge is dragged"
(( c[7] + c[9] >= before[7] - sh && c[7] <= before[7] )) || fail "picSel was redrawn while its edge was dragged"
colours 4-magnified.png w
from=$((150 + (500 - 150) * 3 / 10))
near "${c[11]}" $from && near "${c[13]}" 500 || fail "picSel drag: blue at ${c[11]}..${c[13]}, not $from..500"
xdotool mouseup 1
sleep 0.3
import -window root 5-released.png
colours 5-released.png s
(( c[9] == 0 )) || fail "the guide line stayed after the release"

# The selection the gestures left, deleted and saved, equals sonvira-cli's for the same bounds:
# the start of step 3's release (in picSel's range of step 2) to the end of step 2.
read -r s2 e2 < <("$cli" original.wav press left $((150 * 15)) release left $((500 * 15)) print selection)
xdotool key Delete
xdotool key ctrl+s
for _ in $(seq 100); do
  cmp -s test.wav original.wav || break
  sleep 0.1
done
cmp -s test.wav original.wav && fail "Ctrl+S did not save"
length=$("$cli" test.wav print info | awk '$1 == "length" { print $2 }')
removed=$((88200 - length))
# The start moved to 3/10 of picSel's width in the magnified range s2..e2 (a mono file).
n=$((e2 - s2 + 1))
start=$((s2 - 1 + n * 3 / 10))
expected=$((e2 - start + 1))
echo "removed $removed samples; about $expected expected (selection $s2..$e2 before the magnified drag)"
(( removed >= expected - 2 * n / sw - 4 && removed <= expected + 2 * n / sw + 4 )) ||
  fail "removed $removed samples, not about $expected"

xdotool key alt+F4 2>/dev/null || true
kill $app_pid 2>/dev/null || true
wait $app_pid 2>/dev/null || true
app_pid=
echo "drag: ok"
