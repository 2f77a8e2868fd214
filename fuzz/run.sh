#!/usr/bin/env bash
# run.sh SECONDS: builds the reader's fuzz target with clang into build-fuzz and runs it for
# SECONDS on a copy of the seed corpus. Exit status 0 when nothing was found; otherwise the
# failing input is kept under build-fuzz/findings/ and the status is non-zero.
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"

CXX=clang++ cmake -S "$root" -B "$build" -DSONVIRA_FUZZ=ON -DSONVIRA_UI=OFF -DSONVIRA_TESTS=OFF \
    -DSONVIRA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_wave_reader -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/corpus/* "$work"/
mkdir -p "$build/findings"
# The target saves every accepted input with a flush to disk; tmpfs keeps that cheap.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

"$build/fuzz/fuzz_wave_reader" "$work" \
    -dict="$root/fuzz/wav.dict" -max_len=512 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/"
