#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# FFT of a whole 1-hour stereo file (2^28 points) in the real window under Xvfb: the time from
# the menu to the drawn spectrum, the peak memory above the open document against 16 bytes a
# point, and the memory once it ends (the transform's arrays freed). A second run is cancelled
# part-way by Esc: the time from the key to an idle window. Too heavy for CI (some 2.5 GB and
# tens of seconds on two cores), so it is a benchmark.
# usage: fft_window.sh SONVIRA OUTDIR   (OUTDIR keeps the screenshots; the 635 MB file is deleted)
set -euo pipefail
app=$(realpath "$1") out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/../tests/ui/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/../tests/ui/e2e_lib.sh"
e2e_start 900 "xdotool import convert python3" "$@"

# One hour of 16-bit stereo noise at 44.1 kHz (635 MB), a 1 MiB block over and over, with a
# tone in the left channel so that the spectrum has a peak to see.
python3 - > long.wav <<'PY'
import math, random, struct, sys
channels, rate, seconds = 2, 44100, 3600
size = channels * rate * seconds * 2
out = sys.stdout.buffer
out.write(b'RIFF' + struct.pack('<I', 36 + size) + b'WAVEfmt ' +
          struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16) +
          b'data' + struct.pack('<I', size))
# 1 MiB = 262144 frames; 441 Hz has a whole number of periods in 44100 frames, and 262144 frames
# are not whole periods, so the block is a tone of 1/2.63 Hz resolution pieced together: fine for
# a peak the eye finds near 441 Hz.
rng = random.Random(13)
frames = 1 << 18
block = bytearray()
for i in range(frames):
    tone = int(9000 * math.sin(2 * math.pi * 441 * i / rate))
    block += struct.pack('<hh', tone + rng.randint(-3000, 3000), rng.randint(-3000, 3000))
whole, rest = divmod(size, len(block))
for _ in range(whole):
    out.write(block)
out.write(block[:rest])
PY

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true; rm -f "$out"/long.wav'
start_and_open long.wav

kib() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$app_pid/status"; }
view_sum() {
  import -window root "$1"
  convert "$1" -crop "${ww}x${wh}+${wx}+${wy}" +repage rgb:- | md5sum
}
idle=$(status_strip idle.png)

select_whole
sleep 1
wave=$(view_sum wave.png)
document=$(kib VmRSS)
# The peak from here on: VmHWM is reset to the current RSS.
echo 5 > "/proc/$app_pid/clear_refs"

start=$(date +%s.%N)
xdotool key alt+t
sleep 0.3
xdotool key f
# Done when the bar has gone and the view shows something else than the waveform, the same in
# two screenshots in a row.
last= done_at=
for _ in $(seq 3000); do
  sleep 0.2
  [[ "$(status_strip busy.png)" == "$idle" ]] || continue
  now=$(view_sum fft.png)
  if [[ "$now" != "$wave" && "$now" == "$last" ]]; then done_at=$(date +%s.%N); break; fi
  last=$now
done
[[ -n "$done_at" ]] || fail "the spectrum was never drawn"
peak=$(kib VmHWM)
sleep 1
after=$(kib VmRSS)
points=$((1 << 28))
cp fft.png "$out/spectrum.png"
python3 - "$start" "$done_at" "$document" "$peak" "$after" "$points" <<'PY'
import sys
start, done, document, peak, after, points = map(float, sys.argv[1:])
above = (peak - document) * 1024
print(f"FFT of 1 h stereo in the window (2^28 points): {done - start - 0.4:.1f} s to the drawn spectrum")
print(f"  document {document / 1024:.0f} MiB, peak above it {above / 2**20:.0f} MiB = "
      f"{above / points:.1f} bytes a point (target <= 16)")
print(f"  after: {(after - document) / 1024:+.0f} MiB against the document (freed: near 0)")
PY

# Cancelled part-way: Esc once the bar shows; the time from the key to an idle status bar.
xdotool key alt+t
sleep 0.3
xdotool key f
for _ in $(seq 100); do
  sleep 0.1
  [[ "$(status_strip busy.png)" != "$idle" ]] && break
done
sleep 2
pressed=$(date +%s.%N)
xdotool key Escape
for _ in $(seq 600); do
  [[ "$(status_strip cancelled.png)" == "$idle" ]] && break
  sleep 0.02
done
ended=$(date +%s.%N)
python3 -c "import sys; print(f'  cancelled 2 s in: idle {float(sys.argv[2]) - float(sys.argv[1]):.2f} s after Esc (screenshot polling included)')" "$pressed" "$ended"
sleep 1
echo "  after the cancel: $(( ($(kib VmRSS) - document) / 1024 )) MiB against the document"
