# SPDX-License-Identifier: GPL-3.0-or-later
# Shared steps of the end-to-end scripts (sourced). Needs $probe, $app and a fail function.

exit_steps=()
# at_exit CMD: runs CMD when the script ends, whatever ends it; the steps given last run first.
at_exit() {
  exit_steps=("$1" "${exit_steps[@]}")
  trap 'for step in "${exit_steps[@]}"; do eval "$step"; done' EXIT
}

# e2e_start LIMIT "TOOLS" ARGS...: the first run of a script skips it (exit 77) when one of the
# TOOLS is missing, makes $out anew and runs the script again with ARGS, ended after LIMIT
# seconds; the second run gets an X server of its own and goes on in $out.
e2e_start() {
  local limit=$1 tool
  if [[ "${SONVIRA_E2E_INNER:-}" != 1 ]]; then
    for tool in Xvfb xauth mcookie $2; do
      command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    rm -rf "$out" && mkdir -p "$out"
    SONVIRA_E2E_INNER=1 exec timeout "$limit" bash "$0" "${@:3}"
  fi
  cd "$out"
  start_display
}

# Starts an X server of the run's own (its screen E2E_SCREEN, 1024x768x24 unless set) and points
# DISPLAY and XAUTHORITY at it. The server picks
# a free display itself (-displayfd: the first number whose sockets it can take, written once it
# accepts clients), so that runs started at once, by other builds too, neither share nor miss
# one. It must not reset when its last client goes (-noreset): a reset closes every connection
# still being set up, and the window starting while an xdotool search ended was refused.
start_display() {
  local cookie n xvfb
  export DISPLAY XAUTHORITY=$PWD/Xauthority
  cookie=$(mcookie)
  : > "$XAUTHORITY"
  # The server takes every cookie in its file, whatever display an entry names; the clients'
  # entry follows once the number is known.
  xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
  rm -f display.fifo && mkfifo display.fifo
  Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$XAUTHORITY" -screen 0 "${E2E_SCREEN:-1024x768x24}" -dpi 96 \
    3>display.fifo 2>xvfb.log &
  xvfb=$!
  at_exit "kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true"
  read -r -t 30 n < display.fifo || fail "the X server did not start: $(cat xvfb.log)"
  rm -f display.fifo
  DISPLAY=:$n
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
}

# Waits up to 30 s (or $2 tenths of a second) for a visible window whose name matches the regex;
# prints its id. Windows
# that vanish during the search (a closing dialog) make xdotool fail, so it is asked again.
wait_window() {
  local id
  for _ in $(seq "${2:-300}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Starts the program, opens FILE (a name in the current folder) through its open dialog and sets
# wid, X, Y (the window) and wx wy ww wh, sx sy sw sh (picWave and picSel on the screen).
start_and_open() {
  # No desktop theme: Qt's own file dialog, which xdotool can type into.
  # Settings of the run's own, never the user's: the program writes them when it closes.
  # English, whatever the machine's language: the scripts type the English access keys.
  # A journal of the run's own too: a killed window leaves one, which the next start offers back.
  QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$PWD/config" XDG_STATE_HOME="$PWD/state" LC_ALL=C.UTF-8 LANGUAGE= \
    "$app" >app.log 2>&1 &
  app_pid=$!
  wid=$(wait_window '^Sonvira$') || fail "the window did not appear"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  # A click without a file selects nothing; it gives the window the keyboard.
  xdotool mousemove --window "$wid" 300 150 click 1
  xdotool key ctrl+o
  local dialog attempt
  dialog=$(wait_window '^Open$') || fail "no open dialog"
  # On a loaded machine keys sent while the dialog is still settling can be lost: focus it,
  # type the name over whatever the field holds, and try again while the dialog stays open.
  for attempt in 1 2 3; do
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_window "$(caption_of "$1")" 100 >/dev/null && break
    [[ $attempt == 3 ]] && fail "the caption does not name the opened file"
    dialog=$(wait_window '^Open$' 20) || fail "the caption does not name the opened file"
  done
  # Wait for the drawn waveform, then find both views.
  for _ in $(seq 50); do
    import -window root open.png
    read -r wx wy ww wh < <($probe views open.png | awk '$3 < 900' | head -1) || true
    [[ -n "${wx:-}" ]] && $probe colours open.png "$wx" "$wy" "$ww" "$wh" | grep -qv 'green 0 ' && break
    sleep 0.2
  done
  read -r sx sy sw sh < <($probe views open.png | awk '$3 < 900' | sed -n 2p) || true
  [[ -n "${sx:-}" ]] || fail "the two views were not found"
}

# status_strip PNG: a screenshot into PNG and the checksum of the status bar's right half, where
# the progress bar and Cancel show (from the window's geometry X Y WIDTH HEIGHT).
status_strip() {
  import -window root "$1"
  convert "$1" -crop "$((WIDTH / 2))x24+$((X + WIDTH / 2))+$((Y + HEIGHT - 24))" +repage rgb:- | md5sum
}

# Selects the whole file: a drag from the left edge of picWave to beyond its right edge.
select_whole() {
  local y=$((wy - Y + wh / 2))
  xdotool mousemove --window "$wid" $((wx - X)) $y mousedown 1 \
          mousemove --window "$wid" $((wx - X + ww / 2)) $y mousemove --window "$wid" $((wx - X + ww + 30)) $y mouseup 1
}

# The caption regex of the window with the file at PATH open: its name, "*" while it has unsaved
# changes, then the program's name.
caption_of() {
  local escaped
  escaped=$(basename "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')
  echo "^$escaped\\*? - Sonvira\$"
}

# A sound server of the run's own with a null sink as default (libpulse finds it through
# XDG_RUNTIME_DIR); its pid joins pids. Needs a fail function and a pids array.
start_private_pulse() {
  export XDG_RUNTIME_DIR
  XDG_RUNTIME_DIR=$(mktemp -d)
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --log-target=stderr \
    --load="module-native-protocol-unix" --load="module-null-sink sink_name=nullsink" 2>pulse.log &
  pids+=($!)
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || fail "the private PulseAudio did not start"
  pactl set-default-sink nullsink
}
