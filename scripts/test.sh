#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test: the release build with the
# window (unit, window and end-to-end tests), the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the WAV reader's fuzz target for a fixed time. Every part runs
# even when an earlier one failed; the closing line counts the tests of all of them, and the exit
# status is non-zero when any failed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/deps.sh build ui test

status=0
passed=0 failed=0 skipped=0

# Adds the counts of a ctest log to the totals: ctest counts a skipped test among those that
# did not fail, so it is taken out of the passed ones here.
count() {
  local log=$1 total bad skip
  total=$(sed -n 's/.*tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  bad=$(sed -n 's/.* \([0-9]*\) tests\{0,1\} failed out of .*/\1/p' "$log" | tail -n 1)
  skip=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  total=${total:-0} bad=${bad:-0}
  passed=$((passed + total - bad - skip))
  failed=$((failed + bad))
  skipped=$((skipped + skip))
}

echo "== release build, all tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=ON -DSONVIRA_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs" --timeout 300 | tee build/release/ctest.log || status=1
count build/release/ctest.log

echo "== sanitizer build (ASan + UBSan), core and CLI tests"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIRA_SANITIZE=ON -DSONVIRA_UI=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs" --timeout 600 | tee build/asan/ctest.log || status=1
count build/asan/ctest.log

# The fuzz target needs clang with its fuzzer runtime (the test group installs both).
if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzzing the WAV and journal readers"
  if bash fuzz/run.sh "${SONVIRA_FUZZ_SECONDS:-30}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
else
  echo "== fuzzing the WAV and journal readers: skipped, clang++ not found"
  skipped=$((skipped + 1))
fi

if [[ $status -eq 0 ]]; then echo "== all tests passed"; else echo "== some tests FAILED"; fi
echo "$passed passed, $failed failed, $skipped skipped"
exit "$status"
