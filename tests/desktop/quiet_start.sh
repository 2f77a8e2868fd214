#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starting the window and quitting it at once writes nothing: no settings file, no recovery or
# cache folder, no playback file, in a home and runtime folder of the test's own.
# usage: quiet_start.sh SONVIRA
set -uo pipefail
if [[ ${1:-} != --inside ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$(realpath "$1")"
fi
app=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run LC_ALL=C LANG=C
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_DATA_HOME
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
"$app" >"$tmp/app.log" 2>&1 & pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Sonvira$' | head -1)
[[ -n $wid ]] || { kill $pid; cat "$tmp/app.log"; fail "the window did not appear"; }
xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "Ctrl+Q did not end the window"; }
wait $pid || fail "the window ended with status $?"
# The sound system's client keeps its own folder in the runtime folder: not the program's.
written=$(cd "$tmp" && find home run -mindepth 1 ! -path 'run/pulse' ! -path 'run/pulse/*')
[[ -z $written ]] || fail "a start and quit wrote: $(echo $written)"
echo "start and quit: nothing written"
