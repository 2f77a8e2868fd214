#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb, started as a file manager's "Open With" starts it: with a file on
# the command line it opens and draws that file; with a file it refuses it shows the reason and
# goes on without a file.
# usage: e2e_desktop.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 120 "xdotool import convert python3" "$@"
# A settings folder of the test's own.
export XDG_CONFIG_HOME=$out/config XDG_STATE_HOME=$out/state HOME=$out
$probe tone test.wav 44100 2 440
printf 'RIFF\0\0\0\0WAVE' > bad.wav

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true'

# A relative name, as a shell in the file's folder passes it: the caption names the file.
"$app" test.wav >app.log 2>&1 &
app_pid=$!
wid=$(wait_window "$(caption_of "$PWD/test.wav")") || fail "the window did not open test.wav: $(cat app.log)"
eval "$(xdotool getwindowgeometry --shell "$wid")"
for _ in $(seq 50); do
  import -window root start.png
  read -r wx wy ww wh < <($probe views start.png | awk '$3 < 900' | head -1) || true
  [[ -n "${wx:-}" ]] && $probe colours start.png "$wx" "$wy" "$ww" "$wh" | grep -qv 'green 0 ' && break
  sleep 0.2
done
read -r -a c < <($probe colours start.png "$wx" "$wy" "$ww" "$wh")
(( c[3] > 1000 )) || fail "the waveform of the file at start is not drawn: ${c[*]}"
kill $app_pid; wait $app_pid 2>/dev/null || true
# Open Recent went to the settings in the config folder it was given, and nowhere else.
grep -q "^recentFiles=$PWD/test.wav\$" config/sonvira/sonvira.conf ||
  fail "the opened file is not in config/sonvira/sonvira.conf"
[[ $(find "$out" -name '*.conf' -o -name '*.ini' | grep -v QtProject | wc -l) == 1 ]] || fail "settings written elsewhere"

# A refused file: its message over a window without a file; OK leaves the window open.
"$app" bad.wav >app.log 2>&1 &
app_pid=$!
for _ in $(seq 100); do
  (( $(xdotool search --onlyvisible --name '^Sonvira$' 2>/dev/null | wc -l) >= 2 )) && break
  sleep 0.1
done
(( $(xdotool search --onlyvisible --name '^Sonvira$' | wc -l) >= 2 )) || fail "no message about the refused file"
import -window root refused.png
box=$(xdotool search --onlyvisible --name '^Sonvira$' | tail -1)
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 50); do
  (( $(xdotool search --onlyvisible --name '^Sonvira$' | wc -l) == 1 )) && break
  sleep 0.1
done
(( $(xdotool search --onlyvisible --name '^Sonvira$' | wc -l) == 1 )) || fail "the message did not close, or the window went with it"
kill -0 $app_pid 2>/dev/null || fail "the program ended after a refused file"
kill $app_pid; wait $app_pid 2>/dev/null || true
app_pid=
# In German: the window comes up with the file, for the screenshots german-window.png and, with
# the File menu open, german.png (the texts themselves are checked by the window tests).
LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= "$app" test.wav >app.log 2>&1 &
app_pid=$!
wid=$(wait_window "$(caption_of "$PWD/test.wav")") || fail "the German window did not open test.wav: $(cat app.log)"
sleep 0.5
import -window root german-window.png
xdotool mousemove --window "$wid" 20 10 click 1
sleep 0.5
import -window root german.png
xdotool key Escape
kill $app_pid; wait $app_pid 2>/dev/null || true
app_pid=
echo "desktop end to end: passed"
