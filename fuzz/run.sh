#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run.sh SECONDS: builds the readers' fuzz targets with clang into build-fuzz and runs each for
# SECONDS: the WAV reader's on a copy of the seed corpus, the tiny test files and the files real
# programs write (tests/wave/real_files.py makes them when sox, ffmpeg and the rest are there),
# the journal's from nothing (it builds its journals from real records). Exit status 0 when
# nothing was found; otherwise the failing input is kept under build-fuzz/findings/ and the
# status is non-zero.
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"

CXX=clang++ cmake -S "$root" -B "$build" -DSONVIRA_FUZZ=ON -DSONVIRA_UI=OFF -DSONVIRA_TESTS=OFF \
    -DSONVIRA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_wave_reader fuzz_journal_reader -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/corpus/* "$root"/tests/wave/files/*.wav "$work"/
python3 "$root/tests/wave/real_files.py" --make "$work/real" >/dev/null 2>&1 || echo "fuzz: real-program seeds not made (writers missing?)"
[[ -d "$work/real" ]] && mv "$work"/real/*.wav "$work"/ 2>/dev/null; rm -rf "$work/real"
mkdir -p "$build/findings"
# The target saves every accepted input with a flush to disk; tmpfs keeps that cheap.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

"$build/fuzz/fuzz_wave_reader" "$work" \
    -dict="$root/fuzz/wav.dict" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/"

journals=$(mktemp -d)
trap 'rm -rf "$work" "$journals"' EXIT
"$build/fuzz/fuzz_journal_reader" "$journals" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/journal-"
