#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails on an include that runs upward between the layers of src/ (an inline header of a higher
# layer builds and links, so only this catches it) and on Qt in the core. Each folder may include
# itself and the folders listed for it; two folders can then never include each other.
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
declare -A allowed=(
  [wave]="wave"
  [editor]="editor wave"
  [views]="views editor wave"
  [commands]="commands editor wave"
  [cli]="cli commands views editor wave"
  [ui]="ui commands views editor wave"
)
core="wave editor views commands"
bad=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  if [[ -z ${allowed[$layer]+x} ]]; then
    echo "src/$layer: a folder with no place among the layers (add it to ${0##*/})"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*} rest=${hit#*:}
    line=${rest%%:*} text=${rest#*:}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' <<<"$text")
    [[ -z $target || ! -d $src/$target ]] && continue
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "${file#"$src"/}:$line: src/$layer includes src/$target, a layer above it or beside it"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" || true)
  if [[ " $core " == *" $layer "* ]]; then
    while IFS= read -r hit; do
      echo "${hit#"$src"/}: the core includes Qt"
      bad=1
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$dir" || true)
  fi
done
exit $bad
