#!/usr/bin/env bash
# Playback of the real window into a private PulseAudio with a null sink, recorded from its
# monitor: a played selection is heard with its length and frequency, Stop ends it at once, and a
# second Play replaces the first.
# usage: e2e_playback.sh SONVIRA SONVIRA_CLI OUTDIR
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

if [[ "${SONVIRA_E2E_INNER:-}" != 1 ]]; then
  for tool in xvfb-run xdotool import convert python3 pulseaudio pactl parec; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  rm -rf "$out" && mkdir -p "$out"
  SONVIRA_E2E_INNER=1 exec timeout 130 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$0" "$@"
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
cd "$out"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true
            rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}"; }
trap cleanup EXIT

# A sound server of this test's own; libpulse finds it through XDG_RUNTIME_DIR.
export XDG_RUNTIME_DIR=$(mktemp -d)
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --log-target=stderr \
  --load="module-native-protocol-unix" --load="module-null-sink sink_name=nullsink" 2>pulse.log &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "the private PulseAudio did not start"
pactl set-default-sink nullsink

# Two seconds of 440 Hz, then two of 880 Hz.
$probe tone tone.wav 44100 4 440 880
parec -d nullsink.monitor --format=s16le --rate=44100 --channels=1 --raw --latency-msec=10 > capture.raw &
rec=$!

start_and_open tone.wav
pids+=($app_pid)
y=$((wy - Y + wh / 2))

# Selects pixels A..B of picWave (697 pixels are the 4 seconds).
select_px() {
  xdotool mousemove --window "$wid" $((wx - X + $1)) $y mousedown 1 \
          mousemove --window "$wid" $((wx - X + ($1 + $2) / 2)) $y \
          mousemove --window "$wid" $((wx - X + $2)) $y mouseup 1
}
click_at() { xdotool mousemove --window "$wid" $(($1 - X)) $(($2 - Y)) click 1; }
play() { click_at "$px" "$py"; }
seconds_of() {  # the selection's length in seconds for a drag over pixels A..B
  "$cli" tone.wav press left $(($1 * 15)) release left $(($2 * 15)) print selection |
    awk '{ printf "%.3f", ($2 - $1 + 1) / 44100 }'
}
now() { date +%s.%N; }

select_px 44 218                      # about 0.25 s .. 1.25 s: 440 Hz
for _ in $(seq 25); do
  import -window root selected.png
  read -r px py bx by < <($probe play-and-stop selected.png) || true
  [[ -n "${bx:-}" ]] && break
  sleep 0.2
done
[[ -n "${bx:-}" ]] || fail "Play and Stop are not enabled after a selection"
play
sleep 2.5                             # let it end

select_px 383 662                     # about 2.2 s .. 3.8 s: 880 Hz
t0=$(now); play; sleep 0.6
click_at "$bx" "$by"
t1=$(now)
sleep 1.5

select_px 44 218; play; sleep 0.4
select_px 383 662; play               # replaces the 440 Hz sound still playing
sleep 2.8
kill -INT $rec; wait $rec 2>/dev/null || true

$probe segments capture.raw 44100 > segments.txt
cat segments.txt
[[ $(wc -l < segments.txt) -eq 3 ]] || fail "expected three stretches of sound"
read -r _ len1 f1 peak1 < <(sed -n 1p segments.txt)
read -r _ len2 f2 _ < <(sed -n 2p segments.txt)
read -r start3 len3 _ _ < <(sed -n 3p segments.txt)
a=$(seconds_of 44 218) b=$(seconds_of 383 662)
# The sound server may swallow the first few hundredths of a second of a stream.
awk -v l="$len1" -v f="$f1" -v a="$a" -v p="$peak1" 'BEGIN { exit !(l > a - 0.15 && l < a + 0.06 && f > 425 && f < 455 && p < 12600) }' ||
  fail "the first play: ${len1}s at ${f1} Hz, peak $peak1; the selection is ${a}s of 440 Hz"
awk -v l="$len2" -v f="$f2" -v b="$b" -v d="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
  'BEGIN { exit !(l > 0.3 && l < d + 0.25 && l < b - 0.4 && f > 860 && f < 900) }' ||
  fail "Stop: heard ${len2}s at ${f2} Hz of a ${b}s selection"
# The third stretch: 440 Hz cut short, then the whole 880 Hz selection, never both at once.
freqs=$($probe frequencies capture.raw 44100 "$start3" "$len3")
echo "third: $freqs"
echo "$freqs" | tr ' ' '\n' | awk -v b="$b" '
  function is440(f) { return f >= 420 && f <= 460 }
  function is880(f) { return f >= 860 && f <= 900 }
  { f[NR] = $1 }
  END {
    for (i = 1; i <= NR && !is880(f[i]); i++) low += is440(f[i])
    for (; i <= NR; i++) { if (is880(f[i])) high++; else if (is440(f[i])) late++; else other++ }
    # 50 ms frames: the switch and the end of the stretch may each leave one mixed frame
    exit !(low >= 3 && low * 0.05 < 0.95 && late == 0 && other <= 2 && high * 0.05 > b - 0.25 && high * 0.05 < b + 0.1)
  }' || fail "the second Play did not replace the first"
echo "playback end to end: passed"
