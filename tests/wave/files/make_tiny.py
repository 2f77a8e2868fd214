#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the tiny WAV files of this folder: what no program writes, each a few dozen bytes."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(tag=1, channels=1, rate=44100, bits=16, extra=b""):
    block = channels * max(bits, 8) // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, (rate * block) & 0xFFFFFFFF, block & 0xFFFF, bits)
                 + extra)


def riff(body, size=None):
    return b"RIFF" + struct.pack("<I", len(body) + 4 if size is None else size) + b"WAVE" + body


def data(samples, size=None):
    return b"data" + struct.pack("<I", len(samples) if size is None else size) + samples


FILES = {
    # 60 bytes whose RIFF and data sizes claim 2 GiB.
    "tiny_claims_2gib": riff(fmt() + data(struct.pack("<8h", 0, 1, -1, 100, -100, 32767, -32768, 7),
                                          size=0x7FFFFFC0), size=0x7FFFFFF0),
    "tiny_float_specials": riff(fmt(tag=3, bits=32) + chunk(b"fact", struct.pack("<I", 6))
                                + data(struct.pack("<6f", float("nan"), float("inf"), float("-inf"),
                                                   2.5 / 32768, -1.0, 1.0))),
    # 8-bit data of odd size followed by a chunk, without the pad byte.
    "tiny_odd_data_no_pad": riff(fmt(rate=8000, bits=8) + data(bytes([100, 128, 200]))
                                 + chunk(b"LIST", b"INFOICMT\x02\0\0\0x\0")),
    "tiny_data_before_fmt": riff(data(struct.pack("<2h", 1, 2)) + fmt()),
    "tiny_no_data": riff(fmt() + chunk(b"LIST", b"INFO")),
    "tiny_no_channels": riff(fmt(channels=0) + data(struct.pack("<2h", 1, 2))),
    "tiny_40000_channels": riff(fmt(channels=40000) + data(struct.pack("<2h", 1, 2))),
    "tiny_pcm12": riff(fmt(bits=12) + data(struct.pack("<2h", 16, 32))),
    "tiny_unknown_subformat": riff(fmt(tag=0xFFFE, extra=struct.pack("<HHI", 22, 16, 4) + b"\x01\0" + b"\x55" * 14)
                                   + data(struct.pack("<2h", 1, 2))),
    "tiny_not_wave": b"RIFF" + struct.pack("<I", 12) + b"AVI LIST\0\0\0\0",
}

if __name__ == "__main__":
    for name, content in FILES.items():
        with open(os.path.join(HERE, name + ".wav"), "wb") as f:
            f.write(content)
