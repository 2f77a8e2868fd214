#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build with the
# window (unit, window and end-to-end tests), the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the WAV reader's fuzz target for a fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/deps.sh build ui test

echo "== release build, all tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=ON -DSONVIRA_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs" --timeout 300 | tee build/release/ctest.log

echo "== sanitizer build (ASan + UBSan), core and CLI tests"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIRA_SANITIZE=ON -DSONVIRA_UI=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs" --timeout 600 | tee build/asan/ctest.log

if [[ -x fuzz/run.sh || -f fuzz/run.sh ]]; then
  echo "== fuzzing the WAV reader"
  bash fuzz/run.sh "${SONVIRA_FUZZ_SECONDS:-30}"
fi

# One closing line for both test runs (a failure has stopped the script before this point).
total=0
for log in build/release/ctest.log build/asan/ctest.log; do
  n=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  total=$((total + ${n:-0}))
done
echo "== all tests passed"
echo "$total passed, 0 failed"
