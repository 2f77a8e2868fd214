#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Recovery after a kill, in the real window under Xvfb. A window opens a stereo file and edits it
# by keys (a whole-file Amplify, Copy, an Insert-paste, a Delete undone and redone, an Amplify of
# a range); a second window is started meanwhile and must not be offered the first one's work.
# The first window is killed (-9); a new one offers its work back, Recover, Save As: the saved
# file holds what sonvira-cli makes of the same steps, sample for sample, and the original is
# untouched, and the window looks as the killed one did. Then the same with Discard: nothing
# changes and nothing is offered again; the locks the ended windows left are gone.
# usage: e2e_recovery.sh SONVIRA SONVIRA_CLI OUTDIR   (OUTDIR keeps the screenshots)
set -euo pipefail
app=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)

source "$here/e2e_recovery_lib.sh"
recovery_start 3 "$@"

# --- The edits, and a second window meanwhile --------------------------------------------------
start_window work.wav
first=$pid
w1=$(wait_for "$first" '^work\.wav - Sonvira$') || fail "the first window did not open work.wav"
keys_to "$w1" ctrl+a
amplify "$w1" "$first" 2
select_range "$w1" "$first" 1001 5000
keys_to "$w1" ctrl+c
keys_to "$w1" alt+e
sleep 0.3
xdotool key m
sleep 0.3
xdotool key i
sleep 0.3
select_range "$w1" "$first" 20001 20002
keys_to "$w1" ctrl+v
sleep 0.5
select_range "$w1" "$first" 30001 40000
keys_to "$w1" Delete
sleep 0.5
keys_to "$w1" ctrl+z
sleep 0.5
keys_to "$w1" ctrl+y
sleep 0.5
select_range "$w1" "$first" 50001 60000
amplify "$w1" "$first" 3
wait_for "$first" '^work\.wav\* - Sonvira$' 50 >/dev/null || fail "the caption does not mark unsaved changes"
journal_settled
import -window "$w1" edited.png

# A second window while the first runs: its lock keeps its journal from being offered.
start_window
second=$pid
wait_for "$second" '^Sonvira$' >/dev/null || fail "the second window did not appear"
sleep 1.5
[[ $(windows_of "$second" '^Sonvira$' | wc -l) == 1 ]] || fail "the second window asked about a running window's work"

kill -9 "$first"
wait "$first" 2>/dev/null || true
cmp -s work.wav original.wav || fail "the killed window changed the original"

"$cli" original.wav select 1 $length amplify 1.5 select 1001 5000 copy mode insert select 20001 20002 paste \
  select 30001 40000 delete undo redo select 50001 60000 amplify 2 saveas expected.wav >/dev/null

# --- Recover, Save As ------------------------------------------------------------------------------
start_window
third=$pid
question=$(wait_question "$third") || fail "no recovery question at the start"
sleep 0.3
import -window root question.png
keys_to "$question" alt+r
w3=$(wait_for "$third" '^work\.wav\* - Sonvira$') || fail "Recover did not show the modified work.wav"
sleep 0.5
import -window "$w3" recovered.png
cmp -s work.wav original.wav || fail "Recover wrote the original"
# The window shows the document as it was at the kill: the same views, selection and labels.
[[ "$(convert edited.png rgb:- | md5sum)" == "$(convert recovered.png rgb:- | md5sum)" ]] ||
  fail "the recovered window does not look as the killed one did (edited.png, recovered.png)"

save_as "$w3" "$third" "$out/recovered.wav"
# Saved: no unsaved changes any more, and the document is the file it was saved as.
wait_for "$third" '^recovered\.wav - Sonvira$' 100 >/dev/null ||
  fail "the caption does not name the saved file without a mark: $(names_of "$third")"

"$cli" expected.wav print info print samples > expected.txt
"$cli" recovered.wav print info print samples > recovered.txt
cmp -s expected.txt recovered.txt || fail "the recovered document differs from sonvira-cli's (see $out)"
grep -qx "length $((length + 4000 - 10000))" recovered.txt || fail "the Insert-paste is not in the recovered document"
cmp -s work.wav original.wav || fail "the original changed"
# Save As ended the journal; the second window, still running, kept its lock.
ls "$journals"/*.journal >/dev/null 2>&1 && fail "a journal is left after Save As"
kill -0 "$second" || fail "the second window ended"
[[ $(ls "$journals"/*.lock | wc -l) == 2 ]] || fail "not one lock each for the two running windows: $(ls "$journals")"
kill "$third" "$second"
wait "$third" "$second" 2>/dev/null || true

# --- Discard ----------------------------------------------------------------------------------
start_window work.wav
fourth=$pid
w4=$(wait_for "$fourth" '^work\.wav - Sonvira$') || fail "the window did not open work.wav again"
keys_to "$w4" ctrl+a
amplify "$w4" "$fourth" 3
wait_for "$fourth" '^work\.wav\* - Sonvira$' 50 >/dev/null || fail "the Amplify did not mark unsaved changes"
journal_settled
kill -9 "$fourth"
wait "$fourth" 2>/dev/null || true

start_window
fifth=$pid
for _ in $(seq 100); do
  [[ $(windows_of "$fifth" '^Sonvira$' | wc -l) -ge 2 ]] && break
  sleep 0.1
done
question=$(windows_of "$fifth" '^Sonvira$' | head -1 | cut -d' ' -f2)
[[ $(windows_of "$fifth" '^Sonvira$' | wc -l) -ge 2 ]] || fail "no recovery question after the second kill"
keys_to "$question" alt+d
sleep 1
[[ $(windows_of "$fifth" '^Sonvira$' | wc -l) == 1 ]] || fail "the question stayed after Discard"
windows_of "$fifth" 'work\.wav' | grep -q . && fail "Discard opened the document"
ls "$journals"/*.journal >/dev/null 2>&1 && fail "Discard left the journal"
cmp -s work.wav original.wav || fail "Discard changed the original"
kill "$fifth"
wait "$fifth" 2>/dev/null || true

# Nothing is offered at the next start; the locks of the ended windows are gone.
start_window
sixth=$pid
wait_for "$sixth" '^Sonvira$' >/dev/null || fail "the window did not appear"
sleep 1.5
[[ $(windows_of "$sixth" '^Sonvira$' | wc -l) == 1 ]] || fail "a question after Discard"
[[ $(ls "$journals"/*.lock | wc -l) == 1 ]] || fail "stale locks are left: $(ls "$journals")"
kill "$sixth"
wait "$sixth" 2>/dev/null || true
echo "ok: recovered after kill -9 as sonvira-cli makes it; Discard changes nothing; a running window's work is not offered"
