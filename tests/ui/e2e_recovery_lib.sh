# SPDX-License-Identifier: GPL-3.0-or-later
# Steps of the recovery scripts (sourced, before or after e2e_lib.sh, which it brings when not
# yet sourced). Needs $app, $out and $here.

# On failure, a screenshot; a script with a fail function of its own keeps it.
if ! declare -F fail >/dev/null; then
  fail() {
    import -window root "$out/failure.png" 2>/dev/null || true
    echo "FAIL: $*" >&2
    exit 1
  }
fi

declare -F e2e_start >/dev/null || source "$here/e2e_lib.sh"

# recovery_start SECONDS ARGS...: e2e_start with the script's ARGS; then in $out, work.wav
# (two_tone_wav SECONDS) and original.wav, its copy; $length, its values; $journals, the run's
# journal folder; the windows started (pids) are killed when the script ends.
recovery_start() {
  e2e_start 150 "xdotool import convert python3" "${@:2}"
  two_tone_wav "$1" work.wav
  cp work.wav original.wav
  length=$(($1 * 44100 * 2))
  journals="$out/state/sonvira/recovery"
  pids=()
  at_exit 'for p in "${pids[@]}"; do kill -9 $p 2>/dev/null || true; done'
}

# two_tone_wav SECONDS NAME: 44.1 kHz stereo, a different tone in each channel, so that a value
# moved into the other channel shows.
two_tone_wav() {
  python3 - "$1" "$2" <<'PY'
import array, math, struct, sys
rate, n = 44100, int(sys.argv[1]) * 44100
data = array.array('h')
for i in range(n):
    data.extend([int(round(9000 * math.sin(2 * math.pi * 440 * i / rate))),
                 int(round(7000 * math.sin(2 * math.pi * 660 * i / rate + 1)))])
body = data.tobytes()
with open(sys.argv[2], 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 36 + len(body)) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(body)) + body)
PY
}

# Starts a window (with FILE, if given) on the run's own settings and journal folder; sets pid.
start_window() {
  QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state" LC_ALL=C.UTF-8 LANGUAGE= \
    "$app" "$@" >>app.log 2>&1 &
  pid=$!
  pids+=("$pid")
}

# The visible windows of process $1 whose name matches $2, smallest first ("W H ID" lines).
windows_of() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    echo "$((WIDTH * HEIGHT)) $id"
  done | sort -n
}

names_of() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null); do
    printf "'%s' " "$(xdotool getwindowname "$id")"
  done
}

# Waits for a window of process $1 named $2 and prints its id; the smallest when several match
# (a question over its own window, which has the same name).
wait_for() {
  local found
  for _ in $(seq "${3:-300}"); do
    found=$(windows_of "$1" "$2" | head -1 | cut -d' ' -f2)
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# Keys go to the window that has the focus: the one given is raised and focused first, so that
# keys typed into a window that has just appeared reach it.
keys_to() {
  local w=$1
  shift
  xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w" 2>/dev/null || true
  sleep 0.2
  xdotool key --delay 60 "$@"
}

# Select Range (Ctrl+G) of samples S..E of the stereo file in window $1 of process $2; the dialog
# counts frames, so S odd and E even give the same selection as `sonvira-cli select S E`.
select_range() {
  local dialog
  keys_to "$1" ctrl+g
  dialog=$(wait_for "$2" '^Select Range$') || fail "no Select Range dialog"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 30 "$((($3 + 1) / 2))"
  xdotool key Tab ctrl+a
  xdotool type --delay 30 "$(($4 / 2))"
  xdotool key Return
  for _ in $(seq 50); do windows_of "$2" '^Select Range$' | grep -q . || return 0; sleep 0.1; done
  fail "the Select Range dialog stayed open"
}

# Tools > Amplify > the item $3 places down (1.2, 1.5, 2).
amplify() {
  keys_to "$1" alt+t
  sleep 0.3
  xdotool key m
  sleep 0.3
  local k
  for ((k = 1; k < $3; k++)); do xdotool key Down; done
  xdotool key Return
  sleep 0.5
}

journal_settled() {
  local size=-1 now
  for _ in $(seq 50); do
    now=$(cat "$journals"/*.journal 2>/dev/null | wc -c)
    [[ "$now" -gt 0 && "$now" == "$size" ]] && return 0
    size=$now
    sleep 0.3
  done
  fail "no journal was written"
}

# Waits for the recovery question of process $1 (it and the window have the same name; the
# question is the smaller) and prints its id.
wait_question() {
  for _ in $(seq 100); do
    [[ $(windows_of "$1" '^Sonvira$' | wc -l) -ge 2 ]] && break
    sleep 0.1
  done
  [[ $(windows_of "$1" '^Sonvira$' | wc -l) -ge 2 ]] || return 1
  windows_of "$1" '^Sonvira$' | head -1 | cut -d' ' -f2
}

# Save As in window $1 of process $2 to the file $3 (a path); waits until it is written.
save_as() {
  local dialog attempt
  keys_to "$1" ctrl+shift+s
  dialog=$(wait_for "$2" '^Save As$') || fail "no Save As dialog"
  for attempt in 1 2 3; do
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 30 "$3"
    xdotool key Return
    for _ in $(seq 100); do [[ -s "$3" ]] && break; sleep 0.1; done
    [[ -s "$3" ]] && return 0
  done
  fail "Save As did not write $3"
}
