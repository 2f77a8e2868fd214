# SPDX-License-Identifier: GPL-3.0-or-later
"""The sample formats an edit model holds, written from the rules alone (no code shared with the
editor): the range of each, a result rounded into it, the conversions between them, and their
bytes in a WAV file.

A format is ("int", B) with B in 16, 24, 32, ("float", 32), or ("uint", 8): an 8-bit document,
whose values are held and edited as 16-bit ones. Integers are Python ints, floats Python floats
that single precision holds exactly.
"""
import struct

INT16, INT24, INT32, FLOAT32, UINT8 = ("int", 16), ("int", 24), ("int", 32), ("float", 32), ("uint", 8)
# The words of `convert`; line() gives those of `print format`.
NAMES = {"int16": INT16, "int24": INT24, "int32": INT32, "float32": FLOAT32, "uint8": UINT8}
# What a file of each kind (its bits, or "float") is held as.
HELD = {8: UINT8, 16: INT16, 24: INT24, 32: INT32, "float": FLOAT32}


def held_as(fmt):
    """The format the values are held and computed in."""
    return INT16 if fmt == UINT8 else fmt


def f32(x):
    """x held in single precision (rounded to nearest, ties to even; past the largest float,
    infinity, as a C cast gives)."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return float("inf") if x > 0 else float("-inf")


def line(fmt):
    return "%s %d" % fmt


def is_float(fmt):
    return fmt[0] == "float"


def bounds(fmt):
    b = held_as(fmt)[1]
    return -(1 << (b - 1)), (1 << (b - 1)) - 1


def full_scale(fmt):
    """What Normalize to 0 dBFS gives the peak."""
    return 1.0 if is_float(fmt) else bounds(fmt)[1]


def fits(fmt, r):
    if is_float(fmt):
        return True
    lo, hi = bounds(fmt)
    return lo <= r <= hi


def held(fmt, x):
    """A result computed in double, rounded once into the format (halves to even), unclamped."""
    return f32(x) if is_float(fmt) else int(round(x))


def clamped(fmt, x):
    """held(), and an integer clamped to the range. Floats are never clamped."""
    if is_float(fmt):
        return f32(x)
    lo, hi = bounds(fmt)
    if x in (float("inf"), float("-inf")):
        return hi if x > 0 else lo
    return min(max(int(round(x)), lo), hi)


def div_even(n, d):
    """n / d for integers, d > 0, rounded to the nearest, halves to even: exactly."""
    q, r = divmod(n, d)
    if 2 * r > d or (2 * r == d and q & 1):
        q += 1
    return q


def times_single(fmt, v, f):
    """v times a single-precision factor (Amplify's, Fade's curve), the exact product rounded once.
    In double the product of a 32-bit integer and a float can lose its last bits, which can move a
    rounding across a half: the integer product cannot."""
    if is_float(fmt):
        return f32(v * f)  # two 24-bit mantissas: exact in double
    num, den = f.as_integer_ratio()
    return div_even(v * num, den)


def convert(values, src, dst):
    """Values of format src in format dst: integers widened by exact shifts, narrowed by rounding
    half to even and clamping; floats to integers by rounded x * 2^(B-1), clamped; integers to
    floats by v / 2^(B-1)."""
    src, dst = held_as(src), held_as(dst)
    if src == dst:
        return list(values)
    if is_float(dst):
        if is_float(src):
            return list(values)
        scale = float(1 << (src[1] - 1))
        return [f32(v / scale) for v in values]
    if is_float(src):
        scale = float(1 << (dst[1] - 1))
        return [clamped(dst, x * scale) for x in values]
    shift = dst[1] - src[1]
    if shift >= 0:
        return [v << shift for v in values]
    lo, hi = bounds(dst)
    return [min(max(div_even(v, 1 << -shift), lo), hi) for v in values]


def pack(values, fmt):
    """The bytes of the samples in a WAV file of the format (not 8 bits, whose bytes depend on
    the file the document was read from)."""
    if is_float(fmt):
        return struct.pack("<%df" % len(values), *values)
    if fmt[1] == 24:
        return b"".join((v & 0xFFFFFF).to_bytes(3, "little") for v in values)
    return struct.pack("<%d%s" % (len(values), "h" if fmt[1] == 16 else "i"), *values)


def unpack(data, fmt):
    """The samples of a data chunk (a part sample at its end left out)."""
    if is_float(fmt):
        return list(struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4]))
    if fmt[1] == 24:
        return [int.from_bytes(data[i:i + 3], "little", signed=True) for i in range(0, len(data) - 2, 3)]
    w = fmt[1] // 8
    return list(struct.unpack("<%d%s" % (len(data) // w, "h" if w == 2 else "i"), data[:len(data) // w * w]))


GUID_TAIL = bytes.fromhex("000000001000800000aa00389b71")


def wav_bytes(data, channels, rate, fmt, extensible=False, valid=None, mask=None):
    """A WAV file of the samples' bytes: fmt of 16 bytes (PCM or IEEE float), or extensible with
    its valid bits and channel mask."""
    width = fmt[1] // 8
    tag = 3 if is_float(fmt) else 1
    head = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * channels * width,
                       channels * width, fmt[1])
    if extensible:
        if mask is None:
            mask = {1: 0x4, 2: 0x3}.get(channels, (1 << channels) - 1)
        head += struct.pack("<HHI", 22, valid or fmt[1], mask) + struct.pack("<H", tag) + GUID_TAIL
    chunk = lambda cid, body: cid + struct.pack("<I", len(body)) + body + b"\0" * (len(body) & 1)
    body = b"WAVE" + chunk(b"fmt ", head) + chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def file_format(blob):
    """(format, valid bits) a WAV file's fmt chunk names, or None."""
    at = 12
    while at + 8 <= len(blob):
        size = struct.unpack("<I", blob[at + 4:at + 8])[0]
        if blob[at:at + 4] == b"fmt ":
            tag, _, _, _, _, bits = struct.unpack("<HHIIHH", blob[at + 8:at + 24])
            valid = bits
            if tag == 0xFFFE:
                valid, _, tag = struct.unpack("<HIH", blob[at + 26:at + 34])
            kind = {1: "int", 3: "float"}.get(tag)
            if (kind, bits) == ("int", 8):
                return UINT8, valid
            return ((kind, bits), valid) if kind else None
        at += 8 + size + (size & 1)
    return None
