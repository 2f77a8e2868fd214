#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The files a desktop reads: the desktop entry and the AppStream metainfo pass their validators,
# and both manual pages render without a warning; sonvira-cli's page shows every step that
# `sonvira-cli --help` lists, in its order, each with an example.
# usage: desktop_files.sh SOURCE_DIR MAN_DIR SONVIRA_CLI OUTDIR
set -euo pipefail
src=$(realpath "$1") man=$(realpath "$2") cli=$(realpath "$3") out=$(realpath -m "$4")
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out" && cd "$out"

# The desktop entry is named after the component, as the metainfo launches it.
id=org.sonvira.Sonvira
desktop=$src/resources/$id.desktop
metainfo=$src/resources/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -qx 'Exec=sonvira %f' "$desktop" || fail "the desktop entry does not pass the file to sonvira"
grep -qx 'MimeType=audio/wav;audio/x-wav;audio/vnd.wave;' "$desktop" || fail "the desktop entry's MimeType"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
# What a software centre shows: licence, links, pictures, maker, the German texts, the category.
metainfo_has=(
  "<project_license>GPL-3.0-or-later</project_license>"
  "<launchable type=\"desktop-id\">$id.desktop</launchable>"
  "<url type=\"homepage\">https://"
  "<url type=\"bugtracker\">https://"
  "<screenshot type=\"default\">"
  "<developer_name>"
  "<name xml:lang=\"de\">"
  "<summary xml:lang=\"de\">"
  "<p xml:lang=\"de\">"
  "<category>AudioVideoEditing</category>"
)
for want in "${metainfo_has[@]}"; do
  grep -qF -- "$want" "$metainfo" || fail "the metainfo lacks $want"
done

# The German help page follows the English one section by section, entry by entry.
for tag in h2 dt p kbd li; do
  en=$(grep -o "<$tag>" "$src/resources/index.htm" | wc -l) de=$(grep -o "<$tag>" "$src/resources/index.de.htm" | wc -l)
  [[ $en == "$de" ]] || fail "index.de.htm has $de <$tag> where index.htm has $en: translate what changed"
done
grep -q '<html lang="de">' "$src/resources/index.de.htm" || fail "index.de.htm is not marked German"

for page in sonvira sonvira-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man/$page.1" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page.1 renders with warnings: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man/$page.1" >"$page.txt" 2>/dev/null
  grep -q "^NAME" "$page.txt" || fail "$page.1 does not render"
  grep -q '@' "$page.txt" && fail "$page.1 has an unreplaced @VARIABLE@"
done
grep -q -- '--version' sonvira.txt || fail "sonvira.1 lacks --version"
# Where the window keeps unsaved work, and the variable that picks its language.
sed -n '/^FILES/,/^[A-Z]/p' sonvira.txt | grep -q 'sonvira/recovery' || fail "sonvira.1 lists no recovery folder under FILES"
sed -n '/^ENVIRONMENT/,/^[A-Z]/p' sonvira.txt | grep -q 'LANGUAGE' || fail "sonvira.1 lists no LANGUAGE under ENVIRONMENT"

# Every step: described under its own heading and used in an example line.
steps=$("$cli" --help | sed -n '/^Steps:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p')
[[ -n $steps ]] || fail "no steps in sonvira-cli --help"
sed -n '/^STEPS/,/^EXIT STATUS/p' sonvira-cli.txt >steps.txt
for step in $steps; do
  grep -E '^       [a-z]' steps.txt | grep -qw -- "$step" || fail "sonvira-cli.1 does not describe the step '$step'"
  grep -E '^ +sonvira-cli ' steps.txt | grep -qw -- "$step" || fail "sonvira-cli.1 has no example of the step '$step'"
done
# The build writes the entries in the order of --help, the command table's.
last=0
for step in $steps; do
  at=$(awk -F '[ ,]+' -v step="$step" '/^       [a-z]/ { for (i = 2; i <= NF; i++) if ($i == step) { print NR; exit } }' steps.txt)
  (( at >= last )) || fail "sonvira-cli.1 describes '$step' out of the order of --help"
  last=$at
done
echo "desktop entry, metainfo and manual pages: ok ($(echo $steps | wc -w) steps)"
