#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The German translation is complete: lupdate, run over the window's sources into a copy of the
# .ts file, finds no text without its translation (a new or changed tr() text, or a new row of
# the command table, shows up here until sonvira_de.ts has it), and keeps every core key.
# usage: translations.sh LUPDATE TS_FILE OUTDIR SOURCE_DIR SOURCE...
set -euo pipefail
lupdate=$1 ts=$2 out=$3 src=$4
shift 4
[[ -x $lupdate ]] || { echo "skipped: $lupdate is missing"; exit 77; }
rm -rf "$out" && mkdir -p "$out"
cp "$ts" "$out/check.ts"
# The keys the core gives reach lupdate through their listing, as in update_translations.
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/../../scripts/core_texts.py" "$src" "$out/core_texts.cpp"
"$lupdate" -silent -no-obsolete -locations none -I "$src" "$@" "$out/core_texts.cpp" -ts "$out/check.ts"
# What lupdate keeps still translates every core key.
python3 "$here/core_keys.py" "$out/check.ts" "$src"
python3 - "$out/check.ts" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
missing = [(c.findtext('name'), m.findtext('source')) for c in root.iter('context') for m in c.iter('message')
           if (m.find('translation').get('type') in ('unfinished', 'vanished', 'obsolete')
               or not (m.findtext('translation') or '').strip())]
total = sum(1 for _ in root.iter('message'))
for ctx, src in missing:
    print(f"no German text for {ctx}: {src!r}", file=sys.stderr)
if missing:
    print("FAIL: run `cmake --build BUILD --target update_translations` and translate the new texts in "
          "resources/translations/sonvira_de.ts", file=sys.stderr)
    sys.exit(1)
print(f"translations: all {total} texts have German")
PY
