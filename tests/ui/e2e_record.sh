#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Recording in the real window from a private PulseAudio whose default input carries what a null
# sink plays: a left-only 1 kHz tone played into the sink is recorded for about two seconds; the
# take holds the tone's frequency, lasts as long as the window says it recorded, and its right
# channel is silent. A second take goes in at a selection's start, and Undo gives back the first
# file byte for byte. A third take ends by itself, keeping what it has, when the input falls
# silent. A screenshot of the meter while it records is kept as record-meter.png.
# usage: e2e_record.sh SONVIRA SONVIRA_CLI OUTDIR
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; [[ -f app.log ]] && sed 's/^/  app: /' app.log >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 150 "xdotool import convert python3 pulseaudio pactl paplay sox" "$@"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
            for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}"; }
at_exit cleanup

start_private_pulse
# Qt lists no monitor among the inputs: a plain source over the sink's monitor stands in for a
# line input.
pactl load-module module-remap-source master=nullsink.monitor source_name=line \
  source_properties=device.description=Line >/dev/null
pactl set-default-source line

"$cli" --new 44100 2 16 0.5 saveas take.wav
sox -q -n -r 44100 -c 1 -b 16 mono.wav synth 60 sine 1000 vol 0.5
sox -q mono.wav -c 2 tone.wav remix 1 0

# The window notes each start and each take (its frames and the time it recorded) in its log.
export QT_LOGGING_RULES="sonvira.recording.info=true"
start_and_open take.wav
pids+=($app_pid)
# The keyboard went with the closed open dialog: give it back to the window, by a click beside
# the views that changes nothing.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool mousemove --window "$wid" $((wx - X + ww / 2)) $((wy - Y - 8)) click 1
paplay --latency-msec=20 tone.wav &
pids+=($!)
sleep 1

# wait_log N REGEX: waits up to 15 s for the N-th line of app.log matching REGEX and prints it.
wait_log() {
  for _ in $(seq 150); do
    line=$(grep -E "$2" app.log | sed -n "$1p") || true
    [[ -n "$line" ]] && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}
# take N SECONDS [SHOT]: records the N-th take for about SECONDS (a screenshot named SHOT a
# second in) and prints "POSITION FRAMES MILLISECONDS".
take() {
  local started ended
  xdotool key r
  started=$(wait_log "$1" 'recording at value') || fail "take $1 did not start"
  if [[ -n "${3:-}" ]]; then sleep 1; import -window root "$3"; sleep "$(awk "BEGIN { print $2 - 1.2 }")"
  else sleep "$2"; fi
  xdotool key Escape
  ended=$(wait_log "$1" 'take of') || fail "take $1 did not end"
  echo "${started##* } $(echo "$ended" | awk '{ print $4, $(NF - 1) }')"
}
# save NAME: Save, then a copy of the file as NAME once the caption says it is saved.
save() {
  xdotool key ctrl+s
  wait_window "$(caption_of take.wav | sed 's/\\\*?//')" 100 >/dev/null || fail "not saved"
  cp take.wav "$1"
}

read -r pos1 frames1 ms1 < <(take 1 2 record-meter.png) || true
[[ -n "${ms1:-}" ]] || fail "the first take failed"
save first.wav

# A selection over a third of the waveform; the second take goes in at its start.
y=$((wy - Y + wh / 2)) x0=$((wx - X + ww / 3)) x1=$((wx - X + ww / 2))
xdotool mousemove --window "$wid" $x0 $y mousedown 1 mousemove --window "$wid" $(((x0 + x1) / 2)) $y \
        mousemove --window "$wid" $x1 $y mouseup 1
read -r S _ < <("$cli" first.wav press left $(((x0 - wx + X) * 15)) release left $(((x1 - wx + X) * 15)) print selection)
sleep 0.3
read -r pos2 frames2 ms2 < <(take 2 1) || true
[[ -n "${ms2:-}" ]] || fail "the second take failed"
save second.wav
xdotool key ctrl+z
save undone.wav

# An input that falls silent in a take (suspended here, as a pulled-out device may be): a few
# seconds on, the take ends with a message, and what was recorded stays in the file.
xdotool key r
wait_log 3 'recording at value' >/dev/null || fail "take 3 did not start"
sleep 1
pactl suspend-source line 1
wait_window '^Sonvira$' 100 >/dev/null || fail "no message when the input fell silent"
frames3=$(wait_log 3 'take of' | awk '{ print $4 }') || fail "take 3 did not end"
[[ $frames3 -ge 4410 ]] || fail "take 3 kept $frames3 frames"
[[ $(xdotool getwindowname "$wid") == "take.wav* - Sonvira" ]] || fail "take 3 is not in the file"
echo "take 3: the input fell silent, $frames3 frames kept"

echo "take 1 at value $pos1: $frames1 frames in $ms1 ms; take 2 at value $pos2 (selection from $S): $frames2 frames in $ms2 ms"
python3 - "$pos1" "$frames1" "$ms1" "$pos2" "$frames2" "$ms2" "$S" <<'PY'
import array, sys, wave
pos1, frames1, ms1, pos2, frames2, ms2, sel = map(int, sys.argv[1:])

def values(name):
    with wave.open(name) as w:
        assert (w.getnchannels(), w.getframerate(), w.getsampwidth()) == (2, 44100, 2), name
        return array.array('h', w.readframes(w.getnframes()))

# From the median period, so that a gap where the player fell behind on a busy machine (the
# server then sends silence, which no recorder can tell from a quiet input) does not count.
def frequency(left):
    ups = [i - 1 + left[i - 1] / (left[i - 1] - left[i]) for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
    periods = sorted(b - a for a, b in zip(ups, ups[1:]))
    return 44100 / periods[len(periods) // 2] if periods else 0

bad = []
def check(name, at, frames, ms, before, after):
    start = (at - 1) // 2
    if len(after) != len(before) + 2 * frames:
        bad.append(f"{name}: the file grew by {(len(after) - len(before)) // 2} frames, not {frames}")
        return
    if after[:2 * start] != before[:2 * start] or after[2 * (start + frames):] != before[2 * start:]:
        bad.append(f"{name}: the samples around the take changed")
    got = after[2 * start:2 * (start + frames)]
    left, right = got[0::2], got[1::2]
    freq, seconds = frequency(left), frames / 44100
    peak_l, peak_r = max(map(abs, left)), max(map(abs, right))
    print(f"{name}: {seconds * 1000:.1f} ms of {ms} ms recorded, left {freq:.2f} Hz peak {peak_l}, right peak {peak_r}")
    if abs(seconds * 1000 - ms) > 50: bad.append(f"{name}: length")
    if abs(freq - 1000) > 10: bad.append(f"{name}: frequency")
    if peak_l < 8000: bad.append(f"{name}: left level")
    if peak_r > 2: bad.append(f"{name}: the right channel is not silent")

first, second = values("first.wav"), values("second.wav")
check("take 1", pos1, frames1, ms1, array.array('h', [0] * 44100), first)
# The second take starts at the selection's first frame.
if (pos2 - 1) // 2 != (sel - 1) // 2: bad.append(f"take 2 began at value {pos2}, the selection at {sel}")
check("take 2", pos2, frames2, ms2, first, second)
if values("undone.wav") != first: bad.append("Undo did not give back the first take")
if bad: sys.exit("FAIL: " + "; ".join(bad))
PY
cmp first.wav undone.wav || fail "the file after Undo differs from the first take's"
echo "recording end to end: passed"
