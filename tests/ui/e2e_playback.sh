#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Playback of the real window into a private PulseAudio with a null sink, recorded from its
# monitor with the moment of every piece: a played selection is heard whole, at its pitch and
# soon after the press; the playback cursor follows the sound and goes; Stop, Esc and Space end
# the sound at once; after twenty plays of odd and even lengths the player still plays; a click
# and Space play from the click to the end; Loop Play goes round a selection until Stop.
# usage: e2e_playback.sh SONVIRA SONVIRA_CLI OUTDIR
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
e2e_start 130 "xdotool import xwd convert python3 pulseaudio pactl parec" "$@"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
            for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
            rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}"; }
at_exit cleanup

start_private_pulse

# Stereo, the same in both channels: four seconds of 440 Hz, then two of 880 Hz.
$probe tone-parts tone.wav 44100 2 440:4 880:2
parec -d nullsink.monitor --format=s16le --rate=44100 --channels=1 --raw --latency-msec=10 2>/dev/null |
  $probe record capture.raw capture.times &
rec=$!
pids+=($rec)

start_and_open tone.wav
pids+=($app_pid)
y=$((wy - Y + wh / 2))
length=$("$cli" tone.wav print info | awk '$1 == "length" { print $2 }')
echo "doc $length 2" > events.txt
echo "views $wx $wy $ww $wh $sx $sy $sw $sh" >> events.txt

# Selects pixels A..B of picWave (the 6 seconds span its width) and notes the selection.
select_px() {
  xdotool mousemove --window "$wid" $((wx - X + $1)) $y mousedown 1 \
          mousemove --window "$wid" $((wx - X + ($1 + $2) / 2)) $y \
          mousemove --window "$wid" $((wx - X + $2)) $y mouseup 1
  read -r S E < <("$cli" tone.wav press left $(($1 * 15)) release left $(($2 * 15)) print selection)
}
at_s() { awk -v s="$1" -v w="$ww" 'BEGIN { printf "%d", s * w / 6 + 0.5 }'; }
click_at() { xdotool mousemove --window "$wid" $(($1 - X)) $(($2 - Y)) click 1; }
now() { date +%s.%N; }
# play NAME HOW LO HI: starts the selection by the Play button or Space and notes the moment.
play() {
  t=$(now)
  if [[ $2 == space ]]; then xdotool key space; else click_at "$px" "$py"; fi
  played=("$1" "$t" "$S" "$E" "$3" "$4")
}
heard_whole() { echo "play ${played[0]} ${played[1]} - ${played[*]:2}" >> events.txt; }
# stopped_by HOW: stops the play by the Stop button, Esc or Space, and notes the moment.
stopped_by() {
  local t
  # Stop answers only while sound plays: found now.
  if [[ $1 == button ]]; then
    import -window root playing.png
    read -r _ _ bx by < <($probe play-and-stop playing.png) || true
    [[ -n "${bx:-}" ]] || fail "Stop is not enabled while sound plays"
  fi
  t=$(now)
  case $1 in
    button) click_at "$bx" "$by" ;;
    esc) xdotool key Escape ;;
    space) xdotool key space ;;
  esac
  echo "play ${played[0]} ${played[1]} $t ${played[*]:2}" >> events.txt
}
shot() {  # shot NAME: a screenshot with the moments around it, while the play NAME sounds
  local t0 t1
  # xwd grabs within a few hundredths of a second of its start, import takes a fifth of one.
  t0=$(now); xwd -root -silent > "$1.xwd"; t1=$(now)
  echo "shot $1.xwd $t0 $t1 ${played[0]}" >> events.txt
}

select_px "$(at_s 0.5)" "$(at_s 0.55)"              # 0.05 s of 440 Hz
for _ in $(seq 25); do
  import -window root selected.png
  read -r px py bx by < <($probe play-and-stop selected.png) || true
  [[ -n "${px:-}" ]] && break
  sleep 0.2
done
[[ -n "${px:-}" ]] || fail "Play is not enabled after a selection"
[[ -z "${bx:-}" ]] || fail "Stop is enabled while nothing plays"
play short button 400 480; sleep 0.6; heard_whole

select_px "$(at_s 4.4)" "$(at_s 5.4)"               # 1 s of 880 Hz
play second button 840 920; sleep 1.5; heard_whole

select_px "$(at_s 0.4)" "$(at_s 3.4)"               # 3 s of 440 Hz, started by Space
play long space 400 480
sleep 0.8; shot cursor-1; sleep 0.8; shot cursor-2
sleep 2; heard_whole
import -window root ended.png; echo "gone ended.png" >> events.txt

# Stop by the button, by Esc and by Space, half a second in.
play stop-button button 400 480; sleep 0.5; stopped_by button; sleep 0.5
play stop-esc button 400 480; sleep 0.5; stopped_by esc; sleep 0.5
play stop-space space 400 480; sleep 0.5; stopped_by space; sleep 0.3
import -window root stopped.png; echo "gone stopped.png" >> events.txt

# Twenty plays of odd and even lengths, each replacing the one before; then the window and the
# player still answer: the last play is heard whole.
counts=""
for i in $(seq 20); do
  a=$((60 + i * 17)); select_px $a $((a + 3 + i % 7))
  counts+="$((E - S + 1)) "
  click_at "$px" "$py"; sleep 0.1
done
echo "twenty plays of $counts values"
sleep 0.6
select_px "$(at_s 4.6)" "$(at_s 5.1)"               # 0.5 s of 880 Hz
play after-twenty button 840 920; sleep 1; heard_whole
sleep 0.3

# A click, then Space: from the click's frame to the end of the file (0.8 s of 880 Hz).
select_px "$(at_s 5.2)" "$(at_s 5.2)"
E=$length
play click-to-end space 840 920; sleep 1.3; heard_whole
sleep 0.3

# Loop Play of 0.3 s of 440 Hz just before the 880 Hz part, for 1.6 s, then Esc.
select_px "$(at_s 3.6)" "$(at_s 3.9)"
t=$(now); xdotool key shift+space; sleep 1.6
echo "loop loop $t $(now) $S $E 400 480" >> events.txt; xdotool key Escape
sleep 0.4

kill "$rec" 2>/dev/null || true
cat events.txt
$probe judge events.txt capture.raw capture.times 44100 || fail "see above"
echo "playback end to end: passed"
