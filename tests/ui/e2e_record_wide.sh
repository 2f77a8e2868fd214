#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Recording into a 24-bit document in the real window, from a private PulseAudio whose default
# input carries a left-only 1 kHz tone played into a null sink: the device is asked for 32-bit
# values, the take is held at 24 bits, and the saved file is a 24-bit file of the tone's
# frequency with a silent right channel.
# usage: e2e_record_wide.sh SONVIRA SONVIRA_CLI OUTDIR
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; [[ -f app.log ]] && sed 's/^/  app: /' app.log >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 120 "xdotool import convert python3 pulseaudio pactl paplay sox" "$@"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
            for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}"; }
at_exit cleanup

start_private_pulse
pactl load-module module-remap-source master=nullsink.monitor source_name=line \
  source_properties=device.description=Line >/dev/null
pactl set-default-source line

"$cli" --new 44100 2 24 0.5 saveas take.wav
[[ $("$cli" take.wav print format) == "int 24" ]] || fail "the new file is not a 24-bit file"
sox -q -n -r 44100 -c 1 -b 16 mono.wav synth 60 sine 1000 vol 0.5
sox -q mono.wav -c 2 tone.wav remix 1 0

export QT_LOGGING_RULES="sonvira.recording.info=true"
start_and_open take.wav
pids+=($app_pid)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool mousemove --window "$wid" $((wx - X + ww / 2)) $((wy - Y - 8)) click 1
paplay --latency-msec=20 tone.wav &
pids+=($!)
sleep 1

wait_log() {
  for _ in $(seq 150); do
    line=$(grep -E "$1" app.log | head -1) || true
    [[ -n "$line" ]] && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}
xdotool key r
wait_log 'recording at value' >/dev/null || fail "the take did not start"
sleep 2
xdotool key Escape
frames=$(wait_log 'take of' | awk '{ print $4 }') || fail "the take did not end"
xdotool key ctrl+s
wait_window "$(caption_of take.wav | sed 's/\\\*?//')" 100 >/dev/null || fail "not saved"
[[ $("$cli" take.wav print format) == "int 24" ]] || fail "the saved file is not a 24-bit file"

python3 - take.wav "$frames" <<'PY'
import sys, wave
name, frames = sys.argv[1], int(sys.argv[2])
with wave.open(name) as w:
    assert (w.getnchannels(), w.getframerate(), w.getsampwidth()) == (2, 44100, 3), "format"
    raw = w.readframes(w.getnframes())
values = [int.from_bytes(raw[i:i + 3], "little", signed=True) for i in range(0, len(raw), 3)]
got = values[:2 * frames]  # the take went in at the start
left, right = got[0::2], got[1::2]
ups = [i - 1 + left[i - 1] / (left[i - 1] - left[i]) for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
periods = sorted(b - a for a, b in zip(ups, ups[1:]))
freq = 44100 / periods[len(periods) // 2] if periods else 0
peak_l, peak_r = max(map(abs, left)), max(map(abs, right))
print(f"24-bit take: {frames} frames, left {freq:.2f} Hz peak {peak_l} of 8388608, right peak {peak_r}")
bad = []
if frames < 44100: bad.append("too short")
if abs(freq - 1000) > 10: bad.append("frequency")
if peak_l < 2000000: bad.append("left level")
if peak_r > 512: bad.append("the right channel is not silent")
if len(values) != 2 * (frames + 22050): bad.append("length")
if bad: sys.exit("FAIL: " + "; ".join(bad))
PY
echo "recording into a 24-bit document: passed"
