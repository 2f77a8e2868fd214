#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Recovery after a recovery, in the real window under Xvfb. A window opens a stereo file, deletes
# 1001..20000 and amplifies the whole file by 1.2 three times (so that the journal is compacted
# after the change of length), and is killed (-9). Then, two times and then three times: start,
# Recover, kill -9 before saving. The last start recovers once more and saves: the saved file
# holds what sonvira-cli makes of the same steps, sample for sample; the original is untouched.
# usage: e2e_recovery_again.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)

source "$here/e2e_recovery_lib.sh"
recovery_start 2 "$@"
"$cli" original.wav select 1001 20000 delete select 1 $((length - 19000)) amplify 1.2 amplify 1.2 amplify 1.2 \
  saveas expected.wav >/dev/null
"$cli" expected.wav print info print samples > expected.txt

killed() {
  kill -9 "$1"
  wait "$1" 2>/dev/null || true
  cmp -s work.wav original.wav || fail "a killed window changed the original"
}

for crashes in 2 3; do
  rm -rf "$journals"
  start_window work.wav
  w=$(wait_for "$pid" '^work\.wav - Sonvira$') || fail "the window did not open work.wav"
  select_range "$w" "$pid" 1001 20000
  keys_to "$w" Delete
  sleep 0.5
  for _ in 1 2 3; do
    keys_to "$w" ctrl+a
    amplify "$w" "$pid" 1
  done
  wait_for "$pid" '^work\.wav\* - Sonvira$' 50 >/dev/null || fail "the edits did not mark unsaved changes"
  journal_settled
  killed "$pid"
  for ((k = 1; k <= crashes; k++)); do
    start_window
    question=$(wait_question "$pid") || fail "no recovery question after crash $k of $crashes"
    sleep 0.3
    keys_to "$question" alt+r
    w=$(wait_for "$pid" '^work\.wav\* - Sonvira$') ||
      fail "Recover after crash $k of $crashes did not give the modified work.wav: $(names_of "$pid"); $(tail -3 app.log)"
    sleep 0.5
    [[ $(windows_of "$pid" . | wc -l) == 1 ]] || fail "a message after Recover (crash $k of $crashes): $(names_of "$pid")"
    if ((k < crashes)); then
      journal_settled
      killed "$pid"
    fi
  done
  rm -f recovered.wav
  save_as "$w" "$pid" "$out/recovered.wav"
  "$cli" recovered.wav print info print samples > recovered.txt
  cmp -s expected.txt recovered.txt || fail "after $crashes crashes the recovered document differs from sonvira-cli's"
  cmp -s work.wav original.wav || fail "the original changed"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  ls "$journals"/*.journal* >/dev/null 2>&1 && fail "a journal is left after Save As: $(ls "$journals")"
done
echo "ok: recovered after two and after three crashes, each after a recovery, as sonvira-cli makes it"
