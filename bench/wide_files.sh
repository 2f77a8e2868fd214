#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# sonvira-cli on a 1-hour 24-bit and a 1-hour 32-bit float stereo file (44100 Hz, made by SoX),
# against two floors of a whole-file command measured in the same run, each reading the file,
# writing it to a new file and fsyncing it: dd through a 4 MiB buffer, and bench/copy_floor.c
# through one buffer of the whole file (which pays for touching that much fresh memory, as the
# editor does). The targets are against the faster of the two: load + save with no change 1.3x,
# amplify by 1.5 over the whole file and save 1.5x; and the peak resident memory of each against
# the file's size, 1.4x. Timed by hyperfine, the output file removed and the disk
# flushed before each run; the load average before and after each file is printed.
#
#   bash bench/wide_files.sh          RUNS=3 MINUTES=10 FORMATS="16 24" bash bench/wide_files.sh
#
# FORMATS lists the files' formats: 16, 24, 32 (bits) or float; 16 gives the same figures of a
# 16-bit file for comparison.
#
# Needs about 2.5x the 24-bit file's size free in TMPDIR (or /var/tmp) and 1.4x the float file's
# size in memory: run it alone (flock on a shared machine). Builds sonvira-cli in
# build/bench-edits (or $SONVIRA_BENCH_BUILD; SONVIRA_CLI names one already built).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SONVIRA_BENCH_BUILD:-$root/build/bench-edits}"
runs="${RUNS:-5}"
minutes="${MINUTES:-60}"
formats="${FORMATS:-24 float}"

bash "$root/scripts/deps.sh" build bench
command -v python3 >/dev/null || { echo "wide_files.sh: python3 is needed for the table" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "wide_files.sh: /usr/bin/time (Debian package time) is needed" >&2; exit 1; }

if [[ -n ${SONVIRA_CLI:-} ]]; then
  cli="$SONVIRA_CLI"
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=OFF -DSONVIRA_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 --target sonvira-cli >/dev/null
  cli="$build/src/cli/sonvira-cli"
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/sonvira-wide.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/copy_floor" "$root/bench/copy_floor.c"
echo "cores: $(nproc) online; $(uptime)"

# The largest resident size in KiB of one run of the command.
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

for f in $formats; do
  in="$work/in-$f.wav"
  out="$work/out.wav"
  enc="-b $f"
  [[ $f == float ]] && enc="-e float -b 32"
  # Two tones, so that the channels differ.
  sox -n -r 44100 -c 2 $enc "$in" synth $((minutes * 60)) sine 220 sine 330 vol 0.6
  info=$("$cli" "$in" print info print format)
  n=$(awk '$1 == "length" { print $2 }' <<<"$info")
  format=$(tail -1 <<<"$info")
  bytes=$(stat -c %s "$in")
  echo; echo "== $minutes minutes, $format, $n samples, $bytes bytes"
  echo "before: $(uptime)"
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/times-$f.json" --style basic \
    --prepare "rm -f '$out'; sync" \
    -n "dd" "dd if='$in' of='$out' bs=4M conv=fsync status=none" \
    -n "floor" "'$work/copy_floor' '$in' '$out'" \
    -n "load+save" "'$cli' '$in' saveas '$out'" \
    -n "amplify" "'$cli' '$in' select 1 $n amplify 1.5 saveas '$out'" >/dev/null
  rm -f "$out"; sync
  mem_save=$(peak_kib "$cli" "$in" saveas "$out"); rm -f "$out"
  mem_amp=$(peak_kib "$cli" "$in" select 1 "$n" amplify 1.5 saveas "$out"); rm -f "$out"
  echo "after: $(uptime)"
  python3 - "$work/times-$f.json" "$bytes" "$mem_save" "$mem_amp" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
size, mem = int(sys.argv[2]), {"load+save": int(sys.argv[3]) * 1024, "amplify": int(sys.argv[4]) * 1024}
dd, whole = results["dd"]["median"], results["floor"]["median"]
floor = min(dd, whole)
print(f"floors (read + write + fsync): dd {dd*1e3:.0f} ms, one buffer {whole*1e3:.0f} ms; medians")
print(f"{'task':<10} {'time':>9} {'/floor':>7} {'target':>7}      {'peak MiB':>9} {'/file':>6} {'target':>7}")
for task, target in (("load+save", 1.3), ("amplify", 1.5)):
    t = results[task]["median"]
    v1 = "ok" if t / floor <= target else "OVER"
    v2 = "ok" if mem[task] / size <= 1.4 else "OVER"
    print(f"{task:<10} {t*1e3:7.0f}ms {t/floor:7.2f} {'<=' + str(target):>7} {v1:<4} "
          f"{mem[task]/2**20:9.0f} {mem[task]/size:6.2f} {'<=1.4':>7} {v2}")
PY
  rm -f "$in"
done
