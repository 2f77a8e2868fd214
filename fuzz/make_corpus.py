#!/usr/bin/env python3
"""Writes the fuzz seed corpus: small WAV files, valid and nearly valid, one per feature of the
reader (odd chunks and pad bytes, long fmt bodies, 8-bit, odd and over-long data sizes)."""
import os
import struct
import sys


def chunk(cid, body, pad=True):
    out = cid + struct.pack("<i", len(body)) + body
    return out + b"\0" if pad and len(body) % 2 else out


def wav(channels=1, rate=44100, bits=16, tag=1, fmt_extra=b"", between=b"", data=b"",
        data_size=None, after=b""):
    block = channels * bits // 8
    fmt = struct.pack("<hhiihh", tag, channels, rate, rate * block, block, bits) + fmt_extra
    size = len(data) if data_size is None else data_size
    body = b"WAVE" + chunk(b"fmt ", fmt) + between + b"data" + struct.pack("<i", size) + data + after
    return b"RIFF" + struct.pack("<i", len(body)) + body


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
    "extensible": wav(channels=2, tag=-2, fmt_extra=b"\x16\0" + b"\0" * 22, data=s16(1, 2)),
    "pcm24": wav(bits=24, data=b"\1\2\3\4\5\6"),
    "no_data": wav(between=chunk(b"LIST", b"abc"))[:-8],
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
