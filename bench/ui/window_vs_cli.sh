#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on a 1-hour 16-bit stereo file (635 MB) timed from outside, as a user sees it: the
# real window under an X server of its own, each key sent with xdotool, the time from the key to
# a still screen and an idle process (observe.py), and the peak memory from /proc. Beside each,
# the same work in sonvira-cli in the same run. Three rounds of: for each of Normalize -1 dB,
# Gain -1 dB, Amplify 1.2 and Fade In an Open, the command, its Undo and the command again;
# then Save As.
# usage: window_vs_cli.sh SONVIRA SONVIRA_CLI OUTDIR [ROUNDS]
#   (OUTDIR holds the files while it runs; the large ones are deleted at the end)
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
rounds=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
observe="python3 $here/observe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/../../tests/ui/e2e_lib.sh"
e2e_start 1800 "xdotool xwd python3" "$@"

# Noise, a 1 MiB block over and over: written in a moment.
python3 - > long.wav <<'PY'
import random, struct, sys
channels, rate, seconds = 2, 44100, 3600
size = channels * rate * seconds * 2
out = sys.stdout.buffer
out.write(b'RIFF' + struct.pack('<I', 36 + size) + b'WAVEfmt ' +
          struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16) +
          b'data' + struct.pack('<I', size))
block = random.Random(13).randbytes(1 << 20)
whole, rest = divmod(size, len(block))
for _ in range(whole):
    out.write(block)
out.write(block[:rest])
PY
# On the disk before any figure: reading pages still being written back is far slower.
sync long.wav
bytes=$(stat -c %s long.wav)
values=$(( (bytes - 44) / 2 ))

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true; rm -f "$out"/*.wav "$out"/.*.wav* 2>/dev/null || true'
QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$PWD/config" XDG_STATE_HOME="$PWD/state" XDG_CACHE_HOME="$PWD/cache" \
  LC_ALL=C.UTF-8 LANGUAGE= "$app" >app.log 2>&1 &
app_pid=$!
wid=$(wait_window '^Sonvira$') || fail "the window did not appear"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool mousemove --window "$wid" 300 150 click 1

# observe KEY...: the time from the key to a still screen and idle process; "SECONDS PEAK_KIB".
# observe.log keeps every line whole: when the screen last changed, when the process last worked.
observe() { $observe "$app_pid" 0.5 60 "$@" | tee -a observe.log | awk '{ print $1, $2 }'; }
# dialog TITLE: waits for it and gives it the keyboard.
dialog() {
  local id
  id=$(wait_window "^$1\$") || fail "no dialog $1"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.3
}
# cli ARGS...: "SECONDS PEAK_KIB" of sonvira-cli.
cli_run() {
  /usr/bin/time -f '%e %M' -o cli.time "$cli" "$@" >/dev/null
  cat cli.time
}
# Gives the window the keyboard back (no window manager does when a dialog closes).
focus() { xdotool windowfocus --sync "$wid" 2>/dev/null || true; sleep 0.2; }
# Settles the window after an untimed key.
settle() { $observe "$app_pid" 0.5 60 "$@" >/dev/null; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A win
record() { win[$1]+="$2 $3;"; }
# open NAME: File > Open of NAME, timed from the Return in its dialog; the whole file selected.
open_file() {
  focus
  xdotool key ctrl+o
  dialog Open
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  read -r s kib < <(observe Return)
  record open "$s" "$kib"
  wait_window "$(caption_of "$1")" 50 >/dev/null || fail "$1 did not open"
  focus
  xdotool key ctrl+a
  sleep 0.3
}
# command CMD: its menu keys, timed from the last; "SECONDS PEAK_KIB".
command() {
  focus
  xdotool key alt+t
  sleep 0.3
  case $1 in
    normalize | gain)
      xdotool key "${1:0:1}"
      dialog "${1^}"
      xdotool key ctrl+a
      xdotool type --delay 20 -- "-1"
      observe Return ;;
    amplify)
      xdotool key m
      sleep 0.3
      observe Return ;;
    fade)
      xdotool key d
      sleep 0.3
      observe i ;;
  esac
}
for r in $(seq "$rounds"); do
  # Each command first on a file just opened, as a user's first edit; then again after its
  # Undo, when the step that Redo would bring back must go to the history's spill file.
  for cmd in normalize gain amplify fade; do
    ln -f long.wav "open$r$cmd.wav"
    open_file "open$r$cmd.wav"
    read -r s kib < <(command $cmd)
    record "$cmd" "$s" "$kib"
    focus
    read -r s kib < <(observe ctrl+z)
    record "undo_$cmd" "$s" "$kib"
    read -r s kib < <(command $cmd)
    record "again_$cmd" "$s" "$kib"
    focus
    settle ctrl+z
  done
  # Save As of the Fade, to a new name each round.
  focus
  xdotool key alt+t
  sleep 0.3
  xdotool key d
  sleep 0.3
  settle i
  focus
  xdotool key ctrl+shift+s
  dialog 'Save As'
  xdotool key ctrl+a
  xdotool type --delay 20 "saved$r.wav"
  read -r s kib < <(observe Return)
  record saveas "$s" "$kib"
  [[ -s "saved$r.wav" ]] || fail "Save As wrote nothing"
  rm -f "saved$r.wav"

  # The same in sonvira-cli, in this round.
  record cli_open $(cli_run long.wav)
  for step in "normalize -1" "gain -1" "amplify 1.2" "fade in"; do
    # shellcheck disable=SC2086
    record "cli_${step%% *}" $(cli_run long.wav select 1 "$values" $step)
  done
  record cli_saveas $(cli_run long.wav saveas cli.wav)
  rm -f cli.wav
done

# The figures: each round's seconds and peak (x the file), the CLI beside.
{
  for k in "${!win[@]}"; do echo "$k ${win[$k]}"; done
} > figures.txt
python3 - "$bytes" figures.txt "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import sys
size = int(sys.argv[1])
rows = {}
for line in open(sys.argv[2]):
    name, _, rest = line.strip().partition(" ")
    rows[name] = [tuple(map(float, p.split())) for p in rest.split(";") if p.strip()]
def fmt(runs):
    return "  ".join(f"{s:5.2f} s {k * 1024 / size:4.2f}x" for s, k in runs)
load = [s for s, _ in rows["cli_open"]]
print(f"1-hour 16-bit stereo, {size / 1e6:.0f} MB, load {sys.argv[3]} before, {sys.argv[4]} after")
print("window: from the key to a still screen and an idle process, peak = VmHWM since the key / file")
print("cli: the whole run, load included, and less the same round's load alone")
edits = ["normalize", "gain", "amplify", "fade"]
for k in ["open"] + edits + ["saveas"]:
    target = {"open": "0.5 s", "saveas": "its lead"}.get(k, "1.0 s, 2.1x")
    print(f"{'window ' + k:22} {fmt(rows[k])}   (target {target})")
    runs = rows["cli_" + k]
    alone = "" if k == "open" else "   less load: " + "  ".join(f"{s - l:5.2f} s" for (s, _), l in zip(runs, load))
    print(f"{'  cli ' + k:22} {fmt(runs)}{alone}")
for k in edits:
    print(f"{'window ' + k + ' again':22} {fmt(rows['again_' + k])}   (after its Undo: the redo step spilled)")
for k in edits:
    print(f"{'window undo ' + k:22} {fmt(rows['undo_' + k])}")
PY
