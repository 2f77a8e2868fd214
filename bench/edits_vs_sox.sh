#!/usr/bin/env bash
# sonvira-cli against SoX on a 10-minute 16-bit stereo file: amplify by 1.5, reverse, fade in
# over the whole file, and load + save with no change. Same input, same output path, all timed
# by hyperfine in one run; prints each mean and SoX's time over Sonvira's (above 1: faster).
#
#   bash bench/edits_vs_sox.sh            RUNS=10 bash bench/edits_vs_sox.sh
#
# Installs what is missing (hyperfine, sox, python3 for the table), builds sonvira-cli in
# build/bench-edits (or $SONVIRA_BENCH_BUILD), and works in a temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SONVIRA_BENCH_BUILD:-$root/build/bench-edits}"
runs="${RUNS:-5}"

bash "$root/scripts/deps.sh" build bench
if ! command -v python3 >/dev/null; then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get install -y -o DPkg::Lock::Timeout=300 python3
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=OFF -DSONVIRA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sonvira-cli >/dev/null
cli="$build/sonvira-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
in="$work/in.wav"
out="$work/out.wav"
# Two different tones, so that the channels differ; made by SoX, read back by the CLI.
sox -n -r 44100 -c 2 -b 16 "$in" synth 600 sine 220 sine 330 vol 0.6
"$cli" "$in" print info
n=$("$cli" "$in" print info | awk '$1 == "length" { print $2 }')

hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" --style basic \
  -n "sonvira amplify" "'$cli' '$in' select 1 $n amplify 1.5 saveas '$out'" \
  -n "sox amplify" "sox -V1 '$in' '$out' vol 1.5" \
  -n "sonvira reverse" "'$cli' '$in' select 1 $n reverse saveas '$out'" \
  -n "sox reverse" "sox -V1 '$in' '$out' reverse" \
  -n "sonvira fade" "'$cli' '$in' select 1 $n fade in saveas '$out'" \
  -n "sox fade" "sox -V1 '$in' '$out' fade 600" \
  -n "sonvira load+save" "'$cli' '$in' saveas '$out'" \
  -n "sox load+save" "sox -V1 '$in' '$out'"

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
print(f"\n{'task':<12} {'sonvira':>10} {'sox':>10} {'sox/sonvira':>12}")
for task in ("amplify", "reverse", "fade", "load+save"):
    a, b = results[f"sonvira {task}"], results[f"sox {task}"]
    ratio = b["mean"] / a["mean"]
    verdict = "sonvira faster" if ratio > 1 else "SOX FASTER"
    print(f"{task:<12} {a['mean']*1e3:8.0f}ms {b['mean']*1e3:8.0f}ms {ratio:12.2f}  {verdict}")
PY
