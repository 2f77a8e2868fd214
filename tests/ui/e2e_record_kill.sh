#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A kill during a take, in the real window under Xvfb, recording from a private PulseAudio whose
# input carries a left-only 1 kHz tone: the window records for about six seconds and is killed
# (-9) while it records. The next start offers the work back; Recover and Save As give the file
# with the take up to the last few seconds before the kill, the tone in the left channel only,
# the original's samples after it untouched.
# usage: e2e_record_kill.sh SONVIRA SONVIRA_CLI OUTDIR
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; [[ -f app.log ]] && sed 's/^/  app: /' app.log >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 150 "xdotool import convert python3 pulseaudio pactl paplay sox" "$@"
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
            for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}"; }
at_exit cleanup
journals="$out/state/sonvira/recovery"
source "$here/e2e_recovery_lib.sh"

start_private_pulse
pactl load-module module-remap-source master=nullsink.monitor source_name=line \
  source_properties=device.description=Line >/dev/null
pactl set-default-source line
"$cli" --new 44100 2 16 0.5 saveas take.wav >/dev/null
cp take.wav original.wav
sox -q -n -r 44100 -c 1 -b 16 mono.wav synth 60 sine 1000 vol 0.5
sox -q mono.wav -c 2 tone.wav remix 1 0
paplay --latency-msec=20 tone.wav &
pids+=($!)

export QT_LOGGING_RULES="sonvira.recording.info=true"
start_window take.wav
w=$(wait_for "$pid" '^take\.wav - Sonvira$') || fail "the window did not open take.wav"
sleep 0.5
keys_to "$w" r
for _ in $(seq 100); do grep -q 'recording at value' app.log && break; sleep 0.1; done
grep -q 'recording at value' app.log || fail "the take did not start"
sleep 6
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
cmp -s take.wav original.wav || fail "the killed window changed the file"

start_window
question=$(wait_question "$pid") || fail "no recovery question after the kill during the take"
sleep 0.3
keys_to "$question" alt+r
w=$(wait_for "$pid" '^take\.wav\* - Sonvira$') || fail "Recover did not give the modified take.wav: $(names_of "$pid")"
save_as "$w" "$pid" "$out/recovered.wav"
kill "$pid"
wait "$pid" 2>/dev/null || true

python3 - <<'PY'
import array, sys, wave
with wave.open("recovered.wav") as f:
    assert (f.getnchannels(), f.getframerate(), f.getsampwidth()) == (2, 44100, 2)
    v = array.array('h', f.readframes(f.getnframes()))
frames = len(v) // 2 - 22050
left, right = v[0:2 * frames:2], v[1:2 * frames:2]
ups = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
periods = sorted(b - a for a, b in zip(ups, ups[1:]))
freq = 44100 / periods[len(periods) // 2] if periods else 0
print(f"recovered take: {frames / 44100:.2f} s, left {freq:.1f} Hz peak {max(map(abs, left), default=0)}, "
      f"right peak {max(map(abs, right), default=0)}")
bad = []
# Six seconds recorded; the journal has it to within two seconds, and the device may take a
# moment to deliver the first frames.
if not 2.5 <= frames / 44100 <= 6.5: bad.append("the take's length")
if abs(freq - 1000) > 10: bad.append("the take's frequency")
if max(map(abs, right), default=0) > 2: bad.append("the right channel is not silent")
if any(v[2 * frames:]): bad.append("the original's samples after the take changed")
if bad: sys.exit("FAIL: " + "; ".join(bad))
PY
cmp -s take.wav original.wav || fail "the original changed"
echo "ok: a take killed while it recorded came back up to the last few seconds"
