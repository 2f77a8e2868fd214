#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The keys of the core's texts: the literals given to Message() or CoreKey() in src/, and (for
# the check) those listed in the window's sonvira::Core context. Run as a program, it writes the
# first as QT_TRANSLATE_NOOP entries, so that lupdate keeps every key the core gives, not only
# those the window names.
# usage: core_texts.py SOURCE_DIR OUT_FILE
import pathlib, re, sys

LITERAL = r'"(?:[^"\\]|\\.)*"'
GIVEN = re.compile(r'\b(?:Message|CoreKey)\(\s*((?:' + LITERAL + r'\s*)+)')
LISTED = re.compile(r'QT_TRANSLATE_NOOP\(\s*"sonvira::Core"\s*,\s*((?:' + LITERAL + r'\s*)+)')
LAYERS = ('wave', 'editor', 'views', 'commands', 'ui')


def joined(literals):
    parts = re.findall(LITERAL, literals)
    return ''.join(p[1:-1].encode().decode('unicode_escape') for p in parts)


def core_keys(src, patterns=(GIVEN, LISTED)):
    """Every key with the first place that names it (FILE:LINE, relative to src)."""
    keys = {}
    for layer in LAYERS:
        for f in sorted((pathlib.Path(src) / layer).rglob('*')):
            if f.suffix not in ('.cpp', '.h'):
                continue
            text = f.read_text(encoding='utf-8')
            for pattern in patterns:
                for m in pattern.finditer(text):
                    where = f"{f.relative_to(src)}:{text.count(chr(10), 0, m.start()) + 1}"
                    keys.setdefault(joined(m.group(1)), where)
    return keys


def cpp_literal(key):
    return '"' + key.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') + '"'


if __name__ == '__main__':
    src, out = sys.argv[1], pathlib.Path(sys.argv[2])
    lines = ['// Made by scripts/core_texts.py from the core\'s Message() and CoreKey() keys, for lupdate.',
             'static const char* const kCoreKeys[] = {']
    lines += [f'    QT_TRANSLATE_NOOP("sonvira::Core", {cpp_literal(k)}),' for k in sorted(core_keys(src, (GIVEN,)))]
    lines += ['};', '']
    text = '\n'.join(lines)
    if not out.exists() or out.read_text(encoding='utf-8') != text:
        out.write_text(text, encoding='utf-8')
