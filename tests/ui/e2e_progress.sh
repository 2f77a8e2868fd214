#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long command in the real window under Xvfb: open a 1-hour stereo file, select all of it,
# Fade In from the menu by its access keys; the progress bar shows, the window moves and repaints
# meanwhile; Esc cancels; Ctrl+S then writes a file equal to the original, byte for byte.
# usage: e2e_progress.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
# Within ctest's limit, so that the run's own X server is ended too.
e2e_start 140 "xdotool import convert python3" "$@"

# One hour of 16-bit stereo noise at 44.1 kHz (635 MB): a 1 MiB block over and over, so that the
# file is written in a moment and made again to compare with.
make_file() {
  python3 - <<'PY'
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
}
make_file > long.wav

# Each report of a command waits 200 ms (some 40 of them in an hour), so the Fade is caught
# part-way however fast the machine.
export SONVIRA_SLOW_PROGRESS_MS=200
app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true; rm -f "$out"/long.wav "$out"/.long.wav*'
start_and_open long.wav

select_whole
sleep 0.3
# After the selection: the status bar's readouts show it from here on.
idle=$(status_strip idle.png)
xdotool key alt+t
sleep 0.3
xdotool key d
sleep 0.3
xdotool key i
shown=
for _ in $(seq 40); do
  sleep 0.1
  [[ "$(status_strip busy.png)" != "$idle" ]] && { shown=1; break; }
done
[[ -n "$shown" ]] || fail "no progress bar while Fade runs"

# The window moves and repaints meanwhile: its views are found, drawn, at the new place.
xdotool windowmove "$wid" $((X + 40)) $((Y + 30))
moved=
for _ in $(seq 20); do
  sleep 0.2
  import -window root moved.png
  read -r mx my _ < <($probe views moved.png | awk '$3 < 900' | head -1) || true
  [[ "${mx:-}" == $((wx + 40)) && "${my:-}" == $((wy + 30)) ]] &&
    $probe colours moved.png "$mx" "$my" "$ww" "$wh" | grep -qv 'green 0 blue 0 cyan 0 ' && { moved=1; break; }
done
[[ -n "$moved" ]] || fail "the window did not move and repaint while Fade ran"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The bar moves on as the Fade goes.
early=$(status_strip early.png)
sleep 1
[[ "$(status_strip later.png)" != "$early" ]] || fail "the progress bar stands still"

xdotool key Escape
ended=
for _ in $(seq 50); do
  sleep 0.1
  import -window root after.png
  # Back to an empty status bar: compared with the idle one at the window's new place.
  strip=$(convert after.png -crop "$((WIDTH / 2))x24+$((X + WIDTH / 2))+$((Y + HEIGHT - 24))" +repage rgb:- | md5sum)
  [[ "$strip" == "$idle" ]] && { ended=1; break; }
done
[[ -n "$ended" ]] || fail "Esc did not end the Fade"
xdotool getwindowname "$wid" | grep -q '\*' && fail "the caption marks unsaved changes after the cancel"

inode=$(stat -c %i long.wav)
xdotool key ctrl+s
for _ in $(seq 300); do
  [[ "$(stat -c %i long.wav)" != "$inode" ]] && break
  sleep 0.1
done
[[ "$(stat -c %i long.wav)" != "$inode" ]] || fail "Ctrl+S did not save"
make_file | cmp - long.wav || fail "the saved file differs from the original"
echo "ok: Fade of 1 hour cancelled, the saved file equals the original"
