#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# sonvira-cli against the floor of a whole-file command (bench/copy_floor.c: read the file, write
# it to a new file and fsync it) and against SoX, on a 10-minute and a 1-hour 16-bit stereo file:
# load + save with no change, amplify by 1.5, reverse, gain +2 dB and normalize to -1 dB over the
# whole file (each at most 1.3x the floor), fade in (at most 1.5x). SoX does not fsync; its ratio
# to the same floor is printed beside. All timed by hyperfine in one run per file, the output
# file removed and the disk flushed before each run; the cores the passes may use and the load
# average before and after each file are printed. CORES=0,1 runs everything (the floor too) on
# those cores alone, where each target is 2x.
#
#   bash bench/edits_vs_sox.sh            RUNS=10 MINUTES="10" CORES=0,1 bash bench/edits_vs_sox.sh
#
# Installs what is missing (hyperfine, sox, python3 for the table), builds sonvira-cli in
# build/bench-edits (or $SONVIRA_BENCH_BUILD; SONVIRA_CLI names one already built), and works in
# a temporary folder.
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

if [[ -n ${SONVIRA_CLI:-} ]]; then
  cli="$SONVIRA_CLI"
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=OFF -DSONVIRA_TESTS=OFF >/dev/null
  cmake --build "$build" -j6 --target sonvira-cli >/dev/null
  cli="$build/src/cli/sonvira-cli"
fi
on=""
[[ -z ${CORES:-} ]] || on="taskset -c $CORES "

work="$(mktemp -d "${TMPDIR:-/var/tmp}/sonvira-vs-sox.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/copy_floor" "$root/bench/copy_floor.c"
echo "cores: $(nproc) online${CORES:+, the runs on $CORES}; load average $(cut -d' ' -f1-3 /proc/loadavg)"

for m in $minutes; do
  in="$work/in-$m.wav"
  out="$work/out.wav"
  secs=$((m * 60))
  # Two different tones, so that the channels differ; made by SoX, read back by the CLI.
  sox -n -r 44100 -c 2 -b 16 "$in" synth "$secs" sine 220 sine 330 vol 0.6
  n=$("$cli" "$in" print info | awk '$1 == "length" { print $2 }')
  echo; echo "== $m minutes, $n samples, $(stat -c %s "$in") bytes"
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/times-$m.json" --style basic \
    --prepare "rm -f '$out'; sync" \
    -n "floor" "$on'$work/copy_floor' '$in' '$out'" \
    -n "sonvira load+save" "$on'$cli' '$in' saveas '$out'" \
    -n "sox load+save" "${on}sox -V1 '$in' '$out'" \
    -n "sonvira amplify" "$on'$cli' '$in' select 1 $n amplify 1.5 saveas '$out'" \
    -n "sox amplify" "${on}sox -V1 '$in' '$out' vol 1.5" \
    -n "sonvira reverse" "$on'$cli' '$in' select 1 $n reverse saveas '$out'" \
    -n "sox reverse" "${on}sox -V1 '$in' '$out' reverse" \
    -n "sonvira gain" "$on'$cli' '$in' select 1 $n gain 2 saveas '$out'" \
    -n "sox gain" "${on}sox -V1 '$in' '$out' gain 2" \
    -n "sonvira normalize" "$on'$cli' '$in' select 1 $n normalize -1 saveas '$out'" \
    -n "sox normalize" "${on}sox -V1 '$in' '$out' norm -1" \
    -n "sonvira fade" "$on'$cli' '$in' select 1 $n fade in saveas '$out'" \
    -n "sox fade" "${on}sox -V1 '$in' '$out' fade $secs" >/dev/null
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$work/times-$m.json" "$m" "${CORES:-}" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
floor = results["floor"]["median"]
two = sys.argv[3] != ""
print(f"{sys.argv[2]} minutes{' on cores ' + sys.argv[3] if two else ''}; floor (read + write + fsync) "
      f"{floor*1e3:.0f} ms; medians")
print(f"{'task':<12} {'sonvira':>10} {'/floor':>7} {'target':>7}      {'sox':>10} {'sox/floor':>9}")
for task, target in (("load+save", 1.3), ("amplify", 1.3), ("reverse", 1.3), ("gain", 1.3), ("normalize", 1.3),
                     ("fade", 1.5)):
    target = 2.0 if two else target
    a, b = results[f"sonvira {task}"]["median"], results[f"sox {task}"]["median"]
    verdict = "ok" if a / floor <= target else "OVER"
    print(f"{task:<12} {a*1e3:8.0f}ms {a/floor:7.2f} {'<=' + str(target):>7} {verdict:<4} {b*1e3:8.0f}ms {b/floor:9.2f}")
PY
  rm -f "$in" "$out"
done
