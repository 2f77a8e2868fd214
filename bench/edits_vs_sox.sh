#!/usr/bin/env bash
# sonvira-cli against the floor of a whole-file command (bench/copy_floor.c: read the file, write
# it to a new file and fsync it) and against SoX, on a 10-minute and a 1-hour 16-bit stereo file:
# load + save with no change (target at most 1.1x the floor), amplify by 1.5, reverse and fade in
# over the whole file (at most 1.3x). SoX does not fsync; its ratio to the same floor is printed
# beside. All timed by hyperfine in one run per file; the cores the passes may use are printed.
#
#   bash bench/edits_vs_sox.sh            RUNS=10 MINUTES="10" bash bench/edits_vs_sox.sh
#
# Installs what is missing (hyperfine, sox, python3 for the table), builds sonvira-cli in
# build/bench-edits (or $SONVIRA_BENCH_BUILD), and works in a temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SONVIRA_BENCH_BUILD:-$root/build/bench-edits}"
runs="${RUNS:-5}"
minutes="${MINUTES:-10 60}"

bash "$root/scripts/deps.sh" build bench
if ! command -v python3 >/dev/null; then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get install -y -o DPkg::Lock::Timeout=300 python3
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=OFF -DSONVIRA_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target sonvira-cli >/dev/null
cli="$build/src/cli/sonvira-cli"

work="$(mktemp -d "${TMPDIR:-/var/tmp}/sonvira-vs-sox.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/copy_floor" "$root/bench/copy_floor.c"
echo "cores: $(nproc) online; load average $(cut -d' ' -f1-3 /proc/loadavg)"

for m in $minutes; do
  in="$work/in-$m.wav"
  out="$work/out.wav"
  secs=$((m * 60))
  # Two different tones, so that the channels differ; made by SoX, read back by the CLI.
  sox -n -r 44100 -c 2 -b 16 "$in" synth "$secs" sine 220 sine 330 vol 0.6
  n=$("$cli" "$in" print info | awk '$1 == "length" { print $2 }')
  echo; echo "== $m minutes, $n samples, $(stat -c %s "$in") bytes"
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/times-$m.json" --style basic \
    -n "floor" "'$work/copy_floor' '$in' '$out'" \
    -n "sonvira load+save" "'$cli' '$in' saveas '$out'" \
    -n "sox load+save" "sox -V1 '$in' '$out'" \
    -n "sonvira amplify" "'$cli' '$in' select 1 $n amplify 1.5 saveas '$out'" \
    -n "sox amplify" "sox -V1 '$in' '$out' vol 1.5" \
    -n "sonvira reverse" "'$cli' '$in' select 1 $n reverse saveas '$out'" \
    -n "sox reverse" "sox -V1 '$in' '$out' reverse" \
    -n "sonvira fade" "'$cli' '$in' select 1 $n fade in saveas '$out'" \
    -n "sox fade" "sox -V1 '$in' '$out' fade $secs" >/dev/null
  python3 - "$work/times-$m.json" "$m" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
floor = results["floor"]["mean"]
print(f"{sys.argv[2]} minutes; floor (read + write + fsync) {floor*1e3:.0f} ms")
print(f"{'task':<12} {'sonvira':>10} {'/floor':>7} {'target':>7}      {'sox':>10} {'sox/floor':>9}")
for task, target in (("load+save", 1.1), ("amplify", 1.3), ("reverse", 1.3), ("fade", 1.3)):
    a, b = results[f"sonvira {task}"]["mean"], results[f"sox {task}"]["mean"]
    verdict = "ok" if a / floor <= target else "OVER"
    print(f"{task:<12} {a*1e3:8.0f}ms {a/floor:7.2f} {'<=' + str(target):>7} {verdict:<4} {b*1e3:8.0f}ms {b/floor:9.2f}")
PY
  rm -f "$in" "$out"
done
