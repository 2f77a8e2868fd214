#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the fuzz seed corpus: small WAV files, valid and nearly valid, one per feature of the
reader (odd chunks and pad bytes, long fmt bodies, 8-bit, odd and over-long data sizes, chunks
before fmt and after the samples, the extensible form, converted encodings, RF64, sizes that
do not match the file)."""
import os
import struct
import sys


def chunk(cid, body, pad=True):
    out = cid + struct.pack("<i", len(body)) + body
    return out + b"\0" if pad and len(body) % 2 else out


def wav(channels=1, rate=44100, bits=16, tag=1, fmt_extra=b"", between=b"", data=b"",
        data_size=None, after=b"", before=b"", riff=b"RIFF", riff_size=None):
    block = channels * bits // 8
    fmt = struct.pack("<hhiihh", tag, channels, rate, rate * block, block, bits) + fmt_extra
    size = len(data) if data_size is None else data_size
    body = (b"WAVE" + before + chunk(b"fmt ", fmt) + between + b"data" + struct.pack("<I", size) + data
            + after)
    return riff + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def extensible(sub, valid):
    guid = struct.pack("<H", sub) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    return struct.pack("<HHI", 22, valid, 3) + guid


def rf64(data):
    ds64 = struct.pack("<QQQI", 0, len(data), len(data) // 2, 0)
    body = wav(before=chunk(b"ds64", ds64), data=data, data_size=0xFFFFFFFF)[8:]
    body = body[:12] + struct.pack("<Q", len(body)) + body[20:]
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body


def s16(*values):
    return struct.pack("<%dh" % len(values), *values)


SEEDS = {
    "pcm16_mono": wav(data=s16(0, 1, -1, 32767, -32768, 1000, -1000, 7)),
    "pcm16_stereo_list": wav(channels=2, rate=22050, fmt_extra=b"\0\0",
                             between=chunk(b"LIST", b"INFOabc"), data=s16(1, 2, 3, 4, -5, -6)),
    "pcm8_mono": wav(rate=11025, bits=8, data=bytes([128, 128, 127, 127, 0, 255, 200, 1])),
    "pcm8_stereo_odd": wav(channels=2, rate=8000, bits=8, data=bytes([200] * 7),
                           after=chunk(b"cue ", b"\0" * 4)),
    "pcm16_odd_size": wav(data=s16(300, -300) + b"\x05", after=chunk(b"junk", b"xyz")),
    "pcm16_claims_more": wav(data=s16(9, 8, 7), data_size=64),
    "extensible": wav(channels=2, tag=0xFFFE - 0x10000, fmt_extra=b"\x16\0" + b"\0" * 22, data=s16(1, 2)),
    "pcm24": wav(bits=24, data=b"\1\2\3\4\5\6"),
    "no_data": wav(between=chunk(b"LIST", b"abc"))[:-8],
    "chunks_before_fmt": wav(before=chunk(b"JUNK", b"\0" * 6) + chunk(b"bext", b"b" * 5), data=s16(1, 2)),
    "chunks_after": wav(channels=2, bits=8, data=bytes([1, 2, 3]),
                        after=chunk(b"LIST", b"INFOINAM\x01\0\0\0x\0") + chunk(b"cue ", b"\0" * 4)),
    "extensible_pcm16": wav(channels=2, tag=0xFFFE - 0x10000, fmt_extra=extensible(1, 16), data=s16(1, 2, 3, 4)),
    "extensible_float": wav(tag=0xFFFE - 0x10000, bits=32, fmt_extra=extensible(3, 32),
                            data=struct.pack("<2f", 0.5, -1.5)),
    "float64": wav(tag=3, bits=64, between=chunk(b"fact", struct.pack("<I", 2)), data=struct.pack("<2d", 0.25, 2.0)),
    "pcm32": wav(bits=32, data=struct.pack("<2i", 1 << 20, -(1 << 30))),
    "alaw": wav(tag=6, bits=8, data=bytes([0xD5, 0x2A, 0x80])),
    "mulaw": wav(tag=7, bits=8, data=bytes([0xFF, 0x00, 0x70])),
    "rf64": rf64(s16(5, -5, 6)),
    "streaming": wav(data=s16(1, 2, 3), data_size=0xFFFFFFFF, riff_size=0xFFFFFFFF),
    "riff_size_short": wav(data=s16(1, 2, 3), riff_size=20),
    "mp3": wav(tag=0x55, bits=0, data=b"\xff\xfb\x90\x00"),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        if name == "no_data":  # the RIFF size must still match the cut file
            data = data[:4] + struct.pack("<i", len(data) - 8) + data[8:]
        with open(os.path.join(folder, name + ".wav"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
