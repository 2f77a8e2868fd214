#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# sonvira-cli's bash completion, word by word: options, FILE or --new's four numbers, step words, the choices of mode,
# fade, press and print, and file names for PATH arguments.
# usage: completion.sh COMPLETION_SCRIPT SONVIRA_CLI OUTDIR
set -uo pipefail
script=$(realpath "$1") cli=$(realpath "$2") out=$(realpath -m "$3")
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out/sub" && cd "$out" && touch a.wav b.wav sub/c.wav
source "$script"

# complete WORD... : what a TAB after the words offers, sorted, on one line
complete_after() {
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _sonvira_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

steps=$("$cli" --help | sed -n '/^Steps:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | sort | xargs)
cases=(
  "--|--height --help --new --progress --version --width"
  "--new 44100 |"
  "--new 44100 2 16 |"
  "--new 44100 2 16 0:0:1 |$steps"
  "--new 8000 1 8 1 saveas |a.wav b.wav sub"
  "|a.wav b.wav sub"
  "--width 3000 |a.wav b.wav sub"
  "--width |"
  "a.wav |$steps"
  "a.wav f|fade fft"
  "a.wav mode |insert mix overwrite"
  "a.wav fade |in out"
  "a.wav select 1 9 fade o|out"
  "a.wav press |left middle right"
  "a.wav press left |"
  "a.wav press left 300 rel|release"
  "a.wav amplify |1.2 1.5 2"
  "a.wav compress |1/2 1/4 3/4"
  "a.wav expand |2 4 4/3"
  "a.wav print |changed clip format history info lanes markers samples selection spectrum stats views"
  "a.wav saveas |a.wav b.wav sub"
  "a.wav add sub/|sub/c.wav"
  "a.wav open b|b.wav"
  "a.wav playfile |a.wav b.wav sub"
  "a.wav select 1 |"
)
failed=0
for c in "${cases[@]}"; do
  words=${c%%|*} want=${c#*|}
  read -r -a argv <<<"$words"
  [[ $words == *" " || -z $words ]] && argv+=("") || true
  got=$(complete_after "${argv[@]}")
  if [[ $got != "$want" ]]; then
    echo "after '$words': got '$got', want '$want'" >&2
    failed=1
  fi
done
(( failed == 0 )) || fail "completions differ"
echo "completion: ${#cases[@]} cases"
