#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file says its licence in its first comment: the SPDX line within its first three
# lines (after a #! line), so that a file copied out of the project still carries it.
# usage: licence_lines.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "$1")
cd "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard)
else
  mapfile -t files < <(find . -path ./build -prune -o -type f -print | sed 's|^\./||')
fi
want='SPDX-License-Identifier: GPL-3.0-or-later'
missing=()
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  case $f in
    build/*) continue ;;
    *.cpp | *.h | *.py | *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt | .ci/run | resources/completion/*) ;;
    *) continue ;;
  esac
  head -n 3 "$f" | grep -qF "$want" || missing+=("$f")
done
if ((${#missing[@]})); then
  printf 'FAIL: no "%s" in the first comment of:\n' "$want" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "licence lines: ${#files[@]} files looked at, every source file has one"
