#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb on a 1280 x 1024 screen at 200 % (QT_SCALE_FACTOR=2): it fits the
# screen, and the waveform is drawn in device pixels, not each pixel doubled.
# usage: e2e_scaling.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
probe="python3 $here/e2e_probe.py"

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
export E2E_SCREEN=1280x1024x24
e2e_start 100 "xdotool import convert python3" "$@"
$probe tone test.wav 44100 2 440

app_pid=
at_exit '[[ -z "$app_pid" ]] || kill $app_pid 2>/dev/null || true'
QT_SCALE_FACTOR=2 QT_QPA_PLATFORMTHEME= XDG_CONFIG_HOME="$PWD/config" XDG_STATE_HOME="$PWD/state" LC_ALL=C.UTF-8 \
  LANGUAGE= "$app" test.wav >app.log 2>&1 &
app_pid=$!
wid=$(wait_window "$(caption_of test.wav)") || fail "the window did not open the file"
eval "$(xdotool getwindowgeometry --shell "$wid")"
(( X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 1024 )) ||
  fail "the window (${WIDTH}x${HEIGHT} at $X,$Y) does not fit the 1280 x 1024 screen"

# Both views found, drawn, wider than the layout's 697 pixels at 100 %.
for _ in $(seq 50); do
  import -window root scaled.png
  read -r wx wy ww wh < <($probe views scaled.png | head -1) || true
  [[ -n "${wx:-}" ]] && $probe colours scaled.png "$wx" "$wy" "$ww" "$wh" | grep -qv 'green 0 ' && break
  sleep 0.2
done
[[ -n "${wx:-}" ]] || fail "the views were not found (see $out/scaled.png)"
(( ww > 1000 )) || fail "the waveform view is only $ww pixels wide at 200 %"

# Pixel-doubled, every 2 x 2 block of one of the four alignments would be of one colour.
convert scaled.png -crop "${ww}x${wh}+${wx}+${wy}" +repage -depth 8 rgb:wave.rgb
python3 - "$ww" "$wh" <<'PY' || fail "the waveform is pixel-doubled (see $out/scaled.png)"
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
px = open('wave.rgb', 'rb').read()
at = lambda x, y: px[3 * (y * w + x):3 * (y * w + x) + 3]
for dx in (0, 1):
    for dy in (0, 1):
        mixed = sum(len({at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)}) > 1
                    for y in range(dy, h - 1, 2) for x in range(dx, w - 1, 2))
        print(f'alignment {dx},{dy}: {mixed} blocks of two colours')
        if mixed < 50:
            sys.exit(1)
PY
echo "ok: ${WIDTH}x${HEIGHT} window on 1280x1024 at 200 %, waveform in device pixels"
