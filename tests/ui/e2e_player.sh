#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A test program of the sound server's side (the sound player's, the monitor inputs') against a
# private PulseAudio with a null sink.
# usage: e2e_player.sh TST_PROGRAM OUTDIR
set -euo pipefail
program=$(realpath "$1") out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/e2e_lib.sh"
rm -rf "$out" && mkdir -p "$out" && cd "$out"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true
            rm -rf "${XDG_RUNTIME_DIR:-/nonexistent}"; }
trap cleanup EXIT
start_private_pulse
SONVIRA_SOUND=server timeout 60 "$program"
