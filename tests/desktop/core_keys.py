#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Every key of a core text (a literal given to Message() or CoreKey() in the core, or listed for
# lupdate in the window's sonvira::Core context) has its German text; a new or reworded key fails
# here until sonvira_de.ts translates it.
# usage: core_keys.py TS_FILE SOURCE_DIR
import pathlib, re, sys
import xml.etree.ElementTree as ET

ts, src = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
literal = r'"(?:[^"\\]|\\.)*"'
calls = [re.compile(r'\b(?:Message|CoreKey)\(\s*((?:' + literal + r'\s*)+)'),
         re.compile(r'QT_TRANSLATE_NOOP\(\s*"sonvira::Core"\s*,\s*((?:' + literal + r'\s*)+)')]


def joined(literals):
    parts = re.findall(literal, literals)
    return ''.join(p[1:-1].encode().decode('unicode_escape') for p in parts)


keys = {}
for layer in ('wave', 'editor', 'views', 'commands', 'ui'):
    for f in sorted((src / layer).rglob('*')):
        if f.suffix not in ('.cpp', '.h'):
            continue
        text = f.read_text(encoding='utf-8')
        for call in calls:
            for m in call.finditer(text):
                keys.setdefault(joined(m.group(1)), f"{f.relative_to(src)}:{text.count(chr(10), 0, m.start()) + 1}")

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
# A key that reaches the window only through Message() is translated only when lupdate keeps it.
print(f"core keys: {len(keys) - len(missing)} of {len(keys)} have German")
sys.exit(1 if missing or not keys else 0)
