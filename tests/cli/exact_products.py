#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fade over 32-bit values chosen so that each product with the curve lies just past a half: the
exact product rounds up (or to the odd neighbour), while the product taken in double, which has
no room for the last bit of a 31-bit value times a 24-bit factor, lands on the half itself and
rounds to even. Random values almost never come that close, so the edit programs cannot show it.

usage: exact_products.py --cli PATH
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

import sample_formats as fmts

FRAMES = 64


def curve(n, fade_in):
    return [fmts.f32(abs((math.exp((n - i) / n) - 1) / (math.exp(1.0) - 1) - fade_in)) for i in range(n)]


def past_half(g):
    """A value v < 2^31 whose exact product with g is a whole number and a half plus the least
    step g can make, and large enough that double drops that step; None when there is none."""
    m, d = g.as_integer_ratio()
    e = d.bit_length() - 1
    if g == 0 or e == 0:
        return None
    v = ((1 << (e - 1)) + 1) * pow(m, -1, 1 << e) % (1 << e)
    while v * m < (1 << 53):
        v += 1 << e
    return v if v < (1 << 31) else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    a = ap.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="sonvira-exact-") as work:
        for direction, fade_in in (("in", 1), ("out", 0)):
            g = curve(FRAMES, fade_in)
            # Negative values too: the rounding is half to even on both sides.
            values = [(v if i % 2 else -v) if v else 1 for i, v in enumerate(past_half(x) for x in g)]
            lost = sum(fmts.times_single(fmts.INT32, v, x) != round(v * x) for v, x in zip(values, g))
            path = os.path.join(work, "fade_%s.wav" % direction)
            with open(path, "wb") as f:
                f.write(fmts.wav_bytes(fmts.pack(values, fmts.INT32), 1, 8000, fmts.INT32))
            r = subprocess.run([a.cli, path, "select", "1", str(FRAMES), "fade", direction, "print", "samples"],
                               capture_output=True, text=True)
            got = [int(w) for w in r.stdout.split()]
            want = [fmts.times_single(fmts.INT32, v, x) for v, x in zip(values, g)]
            if r.returncode != 0 or got != want:
                at = [i for i, (p, q) in enumerate(zip(got, want)) if p != q]
                failures.append("fade %s: %s (exit %d; %d of %d values differ, first at %s)"
                                % (direction, r.stderr.strip(), r.returncode, len(at), FRAMES, at[:1]))
            if lost < 8:  # the fixture itself: it must hold such cases
                failures.append("fade %s: only %d values where double loses the rounding" % (direction, lost))
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
