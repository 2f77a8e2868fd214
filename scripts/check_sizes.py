#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a file under src/ is over 800 lines or a function over 60.

A function's length is counted from the line of its body's opening brace to the line of its
closing brace, both included; lambdas and local classes count towards the function holding them.
The scan is a brace matcher over text with comments, literals and preprocessor lines blanked out,
which is enough for this code base's style and needs no compiler flags.
usage: scripts/check_sizes.py [SRC_DIR]
"""
import os
import re
import sys

MAX_FILE_LINES = 800
MAX_FUNCTION_LINES = 60
SOURCE_SUFFIXES = (".cpp", ".h")


def blank(text):
    """Comments, string and character literals and preprocessor lines become spaces; newlines
    stay, so offsets keep their line numbers."""
    out = list(text)
    i, n = 0, len(text)

    def wipe(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and not (text[j] == "\n" and text[j - 1] != "\\"):
                j += 1
            wipe(i, j)
            i = j
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            wipe(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            wipe(i, j)
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and not (i and text[i - 1].isalnum()):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            wipe(i, j)
            i = j
        elif c == '"' or (c == "'" and not (i and text[i - 1].isalnum() and i + 1 < n
                                            and text[i + 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            wipe(i, j + 1)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def top_level(head):
    """The head with everything inside parentheses removed."""
    depth, kept = 0, []
    for c in head:
        if c == "(":
            depth += 1
            kept.append("(")
        elif c == ")":
            depth -= 1
            kept.append(")")
        elif depth == 0:
            kept.append(c)
    return "".join(kept)


QUALIFIERS = re.compile(r"^(\s*(const|noexcept|override|final|mutable|volatile|&&|&|->\s*[\w:<>,*&\s]+))*\s*$")


def function_name(flat):
    """The declarator's name: the word before the parameter list, which is the last opening
    parenthesis outside template arguments and before any constructor initialiser list."""
    depth = angle = 0
    opening = -1
    for k, c in enumerate(flat):
        if c == "(":
            if depth == 0 and angle == 0 and not re.search(r"(noexcept|alignas|decltype)\s*$", flat[:k]):
                opening = k
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth == 0 and c == "<" and not re.search(r"operator\s*<*$", flat[:k]):
            angle += 1
        elif depth == 0 and c == ">" and angle and flat[k - 1] != "-":
            angle -= 1
        elif depth == 0 and c == ":" and opening >= 0 and ":" not in (flat[k - 1], flat[k + 1:k + 2]):
            break
    if opening < 0:
        return "?"
    m = re.search(r"([\w:~]*operator\s*(\(\)|[^\w\s(]+|[\w\s:<>,*&]+?))\s*$|([\w:~]+)\s*$", flat[:opening])
    return (m.group(1) or m.group(3)) if m else "?"


def classify(head):
    """What a brace at namespace or class scope opens, from the text before it."""
    flat = " ".join(head.split())
    bare = top_level(flat)
    if flat.count("(") > flat.count(")"):  # a braced value inside an argument list
        return "init", None
    if re.search(r"\bnamespace\b", bare) or bare.startswith("extern"):
        return "scope", None
    if "(" in bare and re.search(r"\)[^()]*:(?!:)[^;]*[\w>]\s*$", bare) and not re.search(
            r"\)\s*(const|noexcept|override|final|\s)*$", bare):
        return "init", None
    if re.search(r"(?<![=!<>])=(?!=)", re.sub(r"operator\s*[^\w\s(]*", "operator", bare)):
        return "data", None
    if "(" in bare:
        after = bare[bare.rfind(")") + 1:]
        if QUALIFIERS.match(after) or re.search(r"\)[^()]*:(?!:)", bare):
            return "function", function_name(flat)
    if re.search(r"\b(class|struct|union|enum)\b", bare):
        return "scope", None
    return "data", None


def functions(text):
    """(name, first line, length) of every function body in already blanked text."""
    found = []
    stack = []  # (kind, name, line of the opening brace)
    head_start = 0
    line = 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c in ";":
            if not stack or stack[-1][0] == "scope":
                head_start = i + 1
        elif c == "{":
            if stack and stack[-1][0] in ("function", "block", "data", "init"):
                stack.append(("block", None, line))
                continue
            kind, name = classify(text[head_start:i])
            stack.append((kind, name, line))
            if kind != "init":
                head_start = i + 1
        elif c == "}":
            if not stack:
                continue
            kind, name, first = stack.pop()
            if kind == "function":
                found.append((name, first, line - first + 1))
            if kind != "init" and (not stack or stack[-1][0] == "scope"):
                head_start = i + 1
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    src = os.path.normpath(src)
    bad = 0
    for root, _, names in os.walk(src):
        for name in sorted(names):
            path = os.path.join(root, name)
            shown = os.path.relpath(path, os.path.dirname(src))
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
            if lines > MAX_FILE_LINES:
                print(f"{shown}: {lines} lines (at most {MAX_FILE_LINES})")
                bad += 1
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            for func, first, length in functions(blank(text)):
                if length > MAX_FUNCTION_LINES:
                    print(f"{shown}:{first}: {func} is {length} lines (at most {MAX_FUNCTION_LINES})")
                    bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
