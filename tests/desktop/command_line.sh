#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The programs' own arguments: --help and --version (no display needed), and the usage errors of
# sonvira, which go to stderr with exit status 2 before any window opens.
# usage: command_line.sh SONVIRA SONVIRA_CLI VERSION
set -uo pipefail
app=$(realpath "$1") cli=$(realpath "$2") version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
# No display at all: anything that tried to open a window would fail.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# English texts unless a case asks for another language.
unset LANGUAGE LC_MESSAGES
export LC_ALL=C LANG=C

# run PROGRAM ARGS... : sets rc, out, err
run() {
  out=$("$@" 2>err.txt </dev/null); rc=$?
  err=$(cat err.txt)
}
tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT && cd "$tmp"

# The version, then the copyright and the licence.
licence="License GPL-3.0-or-later: GNU GPL version 3 or later"
for program in "$cli|sonvira-cli" "$app|sonvira"; do
  run "${program%%|*}" --version
  [[ $rc == 0 && ${out%%$'\n'*} == "${program#*|} $version" && $out == *$'\n'"$licence"* && -z $err ]] ||
    fail "${program#*|} --version: $rc '$out' '$err'"
done
for help in --help -h; do
  run "$app" $help
  [[ $rc == 0 && $out == "usage: sonvira [FILE]"* && -z $err ]] || fail "sonvira $help: $rc '$out' '$err'"
done

# ARGS|what stderr names
usage_errors=(
  "a.wav b.wav|only one FILE"
  "--bogus|unknown option '--bogus'"
  "-x a.wav|unknown option '-x'"
  "a.wav -- b.wav|only one FILE"
  "-style|needs a value"
)
for c in "${usage_errors[@]}"; do
  read -r -a args <<<"${c%%|*}"
  run "$app" "${args[@]}"
  [[ $rc == 2 && -z $out && $err == "sonvira: "*"${c#*|}"* && $err == *"usage: sonvira [FILE]"* ]] ||
    fail "sonvira ${c%%|*}: exit $rc, stdout '$out', stderr '$err'"
done
# The same texts in German under a German locale, and unchanged under an English one.
english_help=$("$app" --help)
[[ $english_help == *"are accepted as well." ]] || fail "sonvira --help under C: '$english_help'"
[[ $(LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 "$app" --help) == "$english_help" ]] || fail "sonvira --help differs under English"
run env LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$app" --help
[[ $rc == 0 && $out == "Aufruf: sonvira [DATEI]"* && $out == *"ebenfalls angenommen." && -z $err ]] ||
  fail "sonvira --help under German: $rc '$out' '$err'"
run env LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$app" --bogus
[[ $rc == 2 && $err == "sonvira: unbekannte Option „--bogus“"* && $err == *"Aufruf: sonvira [DATEI]"* ]] ||
  fail "sonvira --bogus under German: $rc '$err'"
echo "command lines: ok"
