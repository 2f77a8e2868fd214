#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Every key of a core text (a literal given to Message() or CoreKey() in the core, or listed for
# lupdate in the window's sonvira::Core context) has its German text; a new or reworded key fails
# here until sonvira_de.ts translates it.
# usage: core_keys.py TS_FILE SOURCE_DIR
import pathlib, sys
import xml.etree.ElementTree as ET

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'scripts'))
from core_texts import core_keys

ts, src = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
keys = core_keys(src)

german = {}
for c in ET.parse(ts).getroot().iter('context'):
    if c.findtext('name') != 'sonvira::Core':
        continue
    for m in c.iter('message'):
        t = m.find('translation')
        if t.get('type') not in ('unfinished', 'vanished', 'obsolete') and (t.text or '').strip():
            german[m.findtext('source')] = t.text

missing = sorted((where, key) for key, where in keys.items() if key not in german)
for where, key in missing:
    print(f"{where}: no German text for the core key {key!r}", file=sys.stderr)
print(f"core keys: {len(keys) - len(missing)} of {len(keys)} have German")
sys.exit(1 if missing or not keys else 0)
