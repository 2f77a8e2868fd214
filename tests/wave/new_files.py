#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""`sonvira-cli --new` in every format: the saved file is read back by Python's wave module and by
sox with the chosen rate, channels, bits and length, and holds silence. A format outside the
choices is a usage error.

usage: new_files.py --cli PATH
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import wave

# rate, channels, bits, length text, frames it must give
ROWS = [
    (8000, 1, 8, "0:0:1.0", 8000),
    (11025, 2, 8, "0.5", 5512),        # 5512.5 frames round half to even
    (16000, 1, 16, "0:01.250", 20000),
    (22050, 2, 16, "2", 44100),
    (32000, 1, 16, "0.001", 32),
    (44100, 2, 16, "0:0:1.0", 44100),
    (48000, 1, 8, "0:0:0.1", 4800),
    (96000, 2, 16, "0.25", 24000),
    (44100, 1, 16, "0", 1),            # no length still leaves one silent frame
    (48000, 2, 24, "0.01", 480),
]

BAD = [
    ["44101", "2", "16", "1"],
    ["44100", "3", "16", "1"],
    ["44100", "2", "12", "1"],
    ["44100", "2", "float64", "1"],
    ["44100", "2", "16", "-1"],
    ["44100", "2", "16"],
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    args = ap.parse_args()
    have_sox = shutil.which("soxi") is not None
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for rate, ch, bits, length, frames in ROWS:
            name = f"{rate}_{ch}_{bits}_{length.replace(':', '-')}"
            out = os.path.join(tmp, name + ".wav")
            r = subprocess.run([args.cli, "--new", str(rate), str(ch), str(bits), length, "print", "changed",
                                "saveas", out], capture_output=True, text=True)
            if r.returncode != 0 or r.stdout != "false\n":
                failures.append(f"{name}: status {r.returncode}, out {r.stdout!r}, err {r.stderr!r}")
                continue
            with wave.open(out, "rb") as w:
                got = (w.getframerate(), w.getnchannels(), w.getsampwidth() * 8, w.getnframes())
                data = w.readframes(w.getnframes())
            if got != (rate, ch, bits, frames):
                failures.append(f"{name}: wave reads {got}, want {(rate, ch, bits, frames)}")
            silence = (b"\x80" if bits == 8 else bytes(bits // 8)) * (frames * ch)
            if data != silence:
                failures.append(f"{name}: the samples are not silence")
            if have_sox:
                soxi = [subprocess.run(["soxi", opt, out], capture_output=True, text=True).stdout.strip()
                        for opt in ("-r", "-c", "-b", "-s")]
                if soxi != [str(rate), str(ch), str(bits), str(frames)]:
                    failures.append(f"{name}: soxi reads {soxi}")
            # A new file has no path: save says so and fails.
            r = subprocess.run([args.cli, "--new", str(rate), str(ch), str(bits), length, "save"],
                               capture_output=True, text=True)
            if r.returncode != 1 or "no name" not in r.stderr:
                failures.append(f"{name}: save of a new file gave {r.returncode}, {r.stderr!r}")
        # Floats: the wave module reads no float files; the held format and the length say it.
        r = subprocess.run([args.cli, "--new", "44100", "1", "float32", "0.001", "print", "format", "print", "info"],
                           capture_output=True, text=True)
        if r.returncode != 0 or not r.stdout.startswith("float 32\n") or "length 44\n" not in r.stdout:
            failures.append(f"--new 44100 1 float32: status {r.returncode}, out {r.stdout!r}")
        for words in BAD:
            r = subprocess.run([args.cli, "--new", *words, "print", "info"], capture_output=True, text=True)
            if r.returncode != 2 or r.stdout:
                failures.append(f"--new {' '.join(words)}: status {r.returncode}, out {r.stdout!r}")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    print(f"new files: {len(ROWS)} formats, {len(BAD)} refusals{'' if have_sox else ' (no sox: wave only)'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
