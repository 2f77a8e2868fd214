#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Long random edit sequences through sonvira-cli, compared sample for sample with a model of
the edits written here on its own (plain Python, no code shared with the editor).

Each seed makes a small file (mono or stereo, 8 or 16 bits, odd and tiny lengths, values at the
rounding and overflow edges), sometimes a clipboard copied from a file of another rate or
channel count, and a run of steps: selections by number and by pointer, at the edges and of
1 to 4 values, every edit command, paste in each mode, add, markers, the channel the
length-keeping commands work on and the channel tools (Mix to Mono among them), undo and redo
one at a time and in long runs. The CLI prints the selection, the history counts, every sample, the changed
flag and the markers after each step; the first step where the CLI and the model part is
reported with the whole command line to run it again. Markers are held by the history: the
model knows where a marker step puts one and that sample-only commands leave them, takes the
positions after a command that moves sound from the CLI (the marker model test checks those
moves), and expects Undo and Redo to give back exactly what the state they return to showed.

--cap-bytes N runs the CLI with a memory cap of N bytes for its history
(SONVIRA_HISTORY_CAP_BYTES) and a cache folder of its own, so that the steps go through the
spill file; the run fails unless some seeds did.

--wide makes the programs over the other sample formats: documents of 24 and 32 bits and float
(now and then 16), clipboards and added files of every format (converted to the document's), and
`convert` among the steps; the format is printed after each step. The model of their rules lives
in sample_formats.py. Without --wide the programs are those of 16 and 8 bits, as always.

usage: edit_sequences.py --cli PATH [--seeds N] [--large N] [--first K] [--steps M] [--keep DIR]
                         [--cap-bytes N] [--wide]
SONVIRA_EDIT_SEQUENCES=N and SONVIRA_EDIT_SEQUENCES_LARGE=N override --seeds and --large (so
they reach the ctest run too).
"""
import argparse
import math
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

import sample_formats as fmts
from sample_formats import INT16

VIEW_WIDTH = 10455  # the CLI's waveform width in twips when --width does not say


def f32(x):
    """x held in single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def rnd(x):
    """Rounded to the nearest whole number, halves to even."""
    return int(round(x))


# ---------------------------------------------------------------- WAV files and loading


def write_wav(path, values, channels, rate, bits):
    with wave.open(path, "wb") as f:
        f.setnchannels(channels)
        f.setsampwidth(bits // 8)
        f.setframerate(rate)
        if bits == 16:
            f.writeframes(struct.pack("<%dh" % len(values), *values))
        else:
            f.writeframes(bytes(values))


def chunk(path, name):
    """The body of a WAV file's first chunk called `name` (a part frame at the end of the data
    included); empty when there is none."""
    with open(path, "rb") as f:
        blob = f.read()
    at = 12
    while at + 8 <= len(blob):
        size = struct.unpack("<I", blob[at + 4:at + 8])[0]
        if blob[at:at + 4] == name:
            return blob[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return b""


def data_chunk(path):
    return chunk(path, b"data")


def fmt_channels(path):
    """The channel count a WAV file's fmt chunk states."""
    fmt = chunk(path, b"fmt ")
    return struct.unpack("<H", fmt[2:4])[0] if len(fmt) >= 4 else None


def eight_bit_rule(raw):
    """The mean an 8-bit file's samples are freed of, and the value each of its bytes loads as.
    A result past the 16-bit range takes the nearest value no other byte of the file loads as."""
    scaled = [math.floor((b - 128) / 127 * 32767) for b in range(256)]
    mean = 0.0
    for b in raw:
        mean = f32(mean + scaled[b] / len(raw))
    present = set(raw)
    exact = [rnd(v - mean) for v in scaled]
    outside = [r < -32768 or r > 32767 for r in exact]
    table = [min(max(r, -32768), 32767) for r in exact]
    taken = {table[b] for b in present if not outside[b]}
    low, high = -32768, 32767
    b = 0
    while b < 256 and outside[b] and table[b] < 0:
        if b in present:
            while low in taken:
                low += 1
            taken.add(low)
            table[b] = low
        b += 1
    b = 255
    while b >= 0 and outside[b] and table[b] > 0:
        if b in present:
            while high in taken:
                high -= 1
            taken.add(high)
            table[b] = high
        b -= 1
    return mean, present, table


def load_values(raw, bits):
    """The samples as the editor holds them after loading: 16-bit as read; 8-bit scaled up and
    freed of their mean, which is summed in single precision."""
    if bits == 16:
        return list(raw)
    _, _, table = eight_bit_rule(raw)
    return [table[b] for b in raw]


def saved_bytes(values, raw):
    """8-bit values saved: each value a byte of the file `raw` loads as gives that byte again,
    any other takes the file's mean back."""
    mean, present, table = eight_bit_rule(raw)
    back = {table[b]: b for b in present}
    return bytes(back[v] if v in back else min(max(rnd((v + mean) / 32767 * 127 + 128), 0), 255) for v in values)


# ---------------------------------------------------------------- the model


class Doc:
    """One editor state. Positions are 1-based and count values; in a file of two or more
    channels the commands work on whole frames (the selection widened to the frames it
    touches), and a frame is a tuple of its channel values."""

    def __init__(self, values, channels, rate, fmt=INT16):
        self.v = list(values)
        self.ch = channels
        self.rate = rate  # per channel
        self.fmt = fmt  # what the values are held as (sample_formats)
        self.sel = [1, 1]
        self.chan = 0  # the channel amplify, fade, gain, normalize and silence work on; 0: all
        self.clip = None  # (values, interleaved rate, channels, format)
        self.mode = "mix"
        self.undo = []
        self.redo = []
        self.width = VIEW_WIDTH
        # The markers as an expression resolved once the CLI has printed: ("at", k) what state k
        # printed, ("add", base, frame, name) one more.
        self.marks = ("at", 0)
        self.changed = False
        self.saved = 0  # the undo count of the saved state; None once it cannot come back
        self.state = 0  # the number of the state being made, for ("at", k)
        self.biggest = 0  # the most samples a step changed

    # ---- selection

    def frames_of(self, s, e):
        """The stored selection widened to whole frames and clamped to the length."""
        c = self.ch
        return (s - 1) // c * c + 1, min(((e - 1) // c + 1) * c, len(self.v))

    def select(self, s, e):
        self.sel = list(self.frames_of(s, e))

    def pointer(self, x):
        r = f32(len(self.v) / self.width)
        return rnd(r * f32(x))

    def press(self, button, x):
        if button != "left":
            return
        p = self.pointer(x)
        n = len(self.v)
        # A press is inside the view; one past its right edge starts at the last sample.
        self.sel = [min(max(p, 1), n), min(max(p, 1), n)]
        self.sel = list(self.frames_of(*self.sel))

    def release(self, button, x):
        s, e = self.sel
        if button == "left":
            e = min(max(self.pointer(x), 1), len(self.v))
        if s > e:
            s, e = e, s
        self.sel = list(self.frames_of(s, e))

    # ---- frames

    def frames(self):
        c = self.ch
        return [tuple(self.v[i:i + c]) for i in range(0, len(self.v) // c * c, c)]

    def tail(self):
        return self.v[len(self.v) // self.ch * self.ch:]

    def set_frames(self, frames, tail):
        self.v = [x for f in frames for x in f] + list(tail)

    def units(self, values, channels):
        """Source values as frames of this file: a mono source goes to every channel, another
        count gives every channel the rounded mean of its frame. A mono file takes the values
        of a mono source one by one."""
        c = self.ch
        if c == 1 and channels == 1:
            return [(x,) for x in values]
        out = []
        for i in range(0, len(values) // channels * channels, channels):
            f = values[i:i + channels]
            if channels == c:
                out.append(tuple(f))
            elif channels == 1:
                out.append(tuple(f) * c)
            else:
                out.append((fmts.held(self.fmt, sum(f) / channels),) * c)
        return out

    def sel_frames(self):
        """1-based first and last whole frame of the selection, clamped to the whole frames."""
        s, e = self.frames_of(*self.sel)
        nf = len(self.v) // self.ch
        return min((s - 1) // self.ch + 1, nf), min((e - 1) // self.ch + 1, nf)

    def holds_frame(self):
        s, _ = self.frames_of(*self.sel)
        return (s - 1) // self.ch < len(self.v) // self.ch

    # ---- history

    def record(self, command, moves=True):
        """An edit: one step. `moves`: it may move the markers (the CLI's positions count)."""
        before = (list(self.v), list(self.sel), self.marks, self.fmt, self.ch)
        command()
        old = before[0]
        changed = abs(len(self.v) - len(old)) + sum(1 for a, b in zip(old, self.v) if a != b)
        self.biggest = max(self.biggest, changed)
        if moves:
            self.marks = ("at", self.state)
        self.undo.append((before, (list(self.v), list(self.sel), self.marks, self.fmt, self.ch)))
        # The saved state among the steps a new edit drops can never come back.
        if self.saved is not None and self.saved > len(self.undo) - 1:
            self.saved = None
        self.redo = []
        self.changed = True

    def mark(self, frame, name):
        self.record(lambda: None, moves=False)
        before, after = self.undo[-1]
        self.marks = ("add", before[2], frame, name)
        self.undo[-1] = (before, (after[0], after[1], self.marks, after[3], after[4]))

    def back_at_saved(self):
        self.changed = self.saved != len(self.undo)

    def take_side(self, side):
        self.v, self.sel, self.marks, self.fmt, self.ch = list(side[0]), list(side[1]), side[2], side[3], side[4]
        if self.chan > self.ch:  # the chosen channel is gone
            self.chan = 0

    def do_undo(self):
        step = self.undo.pop()
        self.take_side(step[0])
        self.redo.append(step)
        self.back_at_saved()

    def do_redo(self):
        step = self.redo.pop()
        self.take_side(step[1])
        self.undo.append(step)
        self.back_at_saved()

    # ---- Copy, Cut, Delete

    def copy(self):
        s, e = self.frames_of(*self.sel)
        self.clip = (self.v[s - 1:e], self.rate * self.ch, self.ch, self.fmt)

    def delete(self):
        s, e = self.frames_of(*self.sel)
        if e - s + 1 >= len(self.v):
            self.v = [0] * self.ch
            self.sel = [1, self.ch]
            return
        del self.v[s - 1:e]
        n = len(self.v)
        if self.sel[1] > n:
            self.sel[1] = n
        if self.sel[0] > n:
            self.sel[0] = (n - 1) // self.ch * self.ch + 1

    # ---- Paste

    def paste(self):
        values, clip_rate, clip_ch, clip_fmt = self.clip
        values = fmts.convert(values, clip_fmt, self.fmt)
        c = self.ch
        if c == 1 and clip_ch < 2:
            clip, crate = self.units(values, 1), clip_rate
        else:
            clip, crate = self.units(values, clip_ch), clip_rate / clip_ch
        frames, tail = self.frames(), self.tail()
        if not frames:  # no whole frame to paste into: nothing changes, not even Mix's halving
            return
        if self.mode == "mix":
            half = lambda x: fmts.held(self.fmt, x / 2)
            frames = [tuple(half(x) for x in f) for f in frames]
            tail = [half(x) for x in tail]
        sf, ef = self.sel_frames()
        ub = len(clip)
        if sf >= 1 and ub >= 1:
            if self.mode == "insert":
                g = rnd((ub / crate) * self.rate)
                frames += [(0,) * c] * g
                for j in range(len(frames), ef + g - 1, -1):
                    frames[j - 1] = frames[j - g - 1]
            self.write_clip(frames, clip, crate, sf)
        self.set_frames(frames, tail)

    def write_clip(self, frames, clip, crate, s):
        ub, frate = len(clip), self.rate
        mix = self.mode == "mix"
        top = fmts.bounds(self.fmt)[1] if not fmts.is_float(self.fmt) else float("inf")

        def put(p, k):
            src = clip[k - 1]
            if mix:
                h = frames[p - 1]
                frames[p - 1] = tuple(min(fmts.held(self.fmt, a / 2 + b), top) for a, b in zip(src, h))
            else:
                frames[p - 1] = src

        if frate >= crate:
            d = rnd(frate / crate)
            for i in range(1, d * ub):
                if s + i > len(frames):
                    break
                put(s + i, math.floor(i / d + 1))
        else:
            d = rnd(crate / frate)
            i = 1
            while i <= ub:
                if i / d + s > len(frames):
                    break
                put(math.floor(i / d) + s, i)
                i += d

    # ---- Add File

    def add(self, values, channels, rate, fmt=INT16):
        values = fmts.convert(values, fmt, self.fmt)
        c = self.ch
        if c == 1 and channels == 1:
            added, arate, frate = self.units(values, 1), rate * channels, self.rate
        else:
            added, arate, frate = self.units(values, channels), rate, self.rate
        frames, tail = self.frames(), self.tail()
        m = len(added)
        run_out = False
        held = lambda x: fmts.held(self.fmt, x)
        half = lambda f: tuple(held(x / 2) for x in f)
        mixed = lambda a, f: tuple(held(x / 2 + y / 2) for x, y in zip(a, f))
        if frate < arate:
            d = rnd(arate / frate)
            for i in range(1, len(frames) + 1):
                run_out = run_out or i * d > m
                frames[i - 1] = half(frames[i - 1]) if run_out else mixed(added[i * d - 1], frames[i - 1])
        else:
            d = rnd(frate / arate)
            for i in range(1, len(frames) + 1):
                run_out = run_out or (i + 1) / d > m
                if run_out:
                    frames[i - 1] = half(frames[i - 1])
                else:
                    k = max(rnd((i + 1) / d), 1)  # 0 (d >= 4) takes the first
                    frames[i - 1] = mixed(added[k - 1], frames[i - 1])
        self.set_frames(frames, [held(x / 2) for x in tail])

    # ---- Amplify, Fade

    def chosen(self, i):
        """Whether value i (1-based) is of the channel the length-keeping commands work on."""
        return self.chan == 0 or self.ch < 2 or (i - 1) % self.ch == self.chan - 1

    def amplify(self, factor):
        s, e = self.frames_of(*self.sel)
        f = f32(factor)
        for i in range(s, e + 1):
            r = fmts.times_single(self.fmt, self.v[i - 1], f)
            if fmts.fits(self.fmt, r) and self.chosen(i):
                self.v[i - 1] = r

    def fade(self, fade_in):
        """On one channel each value fades as it does in the fade of every channel."""
        s, e = self.frames_of(*self.sel)
        n = e - s + 1
        for i in range(n):
            e1 = math.exp(1.0)
            ratio = (math.exp((n - i) / n) - 1) / (e1 - 1)
            g = f32(abs(ratio - fade_in))
            if self.chosen(s + i):
                self.v[s + i - 1] = fmts.times_single(self.fmt, self.v[s + i - 1], g)

    # ---- Reverse, Compress, Expand

    def reverse(self):
        if not self.holds_frame():
            return
        sf, ef = self.sel_frames()
        frames = self.frames()
        frames[sf - 1:ef] = frames[sf - 1:ef][::-1]
        self.set_frames(frames, self.tail())

    def end_at_frame(self, f):
        # An end past the last whole frame (Expand of a selection that ends there) stops on it.
        self.sel[1] = min(f * self.ch, len(self.v) // self.ch * self.ch)

    def compress(self, f):
        if not self.holds_frame():
            return
        sf, ef = self.sel_frames()
        old = self.frames()
        get = lambda i: old[i - 1] if 1 <= i <= len(old) else (0,) * self.ch
        frames = list(old)
        L, d = len(old), ef - sf
        count = rnd(f * d)
        for i in range(count + 1):
            frames[sf + i - 1] = get(rnd(i / f + sf))
        newlen = rnd(L - (1 - f) * d)
        s = L - newlen
        for i in range(ef, L + 1):
            frames[i - s - 1] = old[i - 1]
        self.set_frames(frames[:newlen], self.tail())
        self.end_at_frame(rnd(f * d + sf))

    def expand(self, f):
        if not self.holds_frame():
            return
        sf, ef = self.sel_frames()
        frames = self.frames()
        L, n = len(frames), ef - sf + 1
        newlen = rnd(L + (f - 1) * n)
        frames += [(0,) * self.ch] * (newlen - L)
        shift = newlen - L
        for j in range(L, ef, -1):
            frames[j + shift - 1] = frames[j - 1]
        e = f32(f * n)
        t = 0
        while e - t >= 0:
            j = e - t
            p, q = rnd(sf + j), rnd(j / f + sf)
            if 1 <= p <= newlen and 1 <= q <= newlen:
                frames[p - 1] = frames[q - 1]
            t += 1
        self.set_frames(frames, self.tail())
        self.end_at_frame(rnd(sf + e))

    # ---- the tools beside the edits

    def scale(self, factor):
        s, e = self.frames_of(*self.sel)
        self.v[s - 1:e] = [fmts.clamped(self.fmt, x * factor) if self.chosen(i) else x
                           for i, x in enumerate(self.v[s - 1:e], s)]
        self.sel = [s, e]

    def gain(self, db):
        self.scale(10 ** (db / 20))

    def normalize(self, db):
        s, e = self.frames_of(*self.sel)
        self.sel = [s, e]
        peak = max((abs(x) for i, x in enumerate(self.v[s - 1:e], s) if self.chosen(i)), default=0)
        if peak:
            self.scale(fmts.full_scale(self.fmt) * 10 ** (db / 20) / peak)

    def silence(self):
        s, e = self.frames_of(*self.sel)
        self.v[s - 1:e] = [0 if self.chosen(i) else x for i, x in enumerate(self.v[s - 1:e], s)]
        self.sel = [s, e]

    # ---- the channel tools: every whole frame of the file

    def channel_tool(self, tool):
        frames = self.frames()
        if tool == "swap-channels":
            frames = [(f[1], f[0]) + f[2:] for f in frames]
        elif tool == "left-to-both":
            frames = [(f[0], f[0]) + f[2:] for f in frames]
        else:
            frames = [(f[1], f[1]) + f[2:] for f in frames]
        self.set_frames(frames, self.tail())

    def mix_to_mono(self):
        """Each frame, a part frame at the end too, becomes the rounded mean of its values; the
        selection keeps its frames and the channel choice goes back to all."""
        c = self.ch
        self.v = [fmts.held(self.fmt, sum(self.v[i:i + c]) / len(self.v[i:i + c])) for i in range(0, len(self.v), c)]
        self.sel = [(x - 1) // c + 1 for x in self.sel]
        self.ch = 1
        self.chan = 0

    def trim(self):
        s, e = self.frames_of(*self.sel)
        self.v = self.v[s - 1:e]
        self.sel = [1, len(self.v)]

    def convert(self, fmt):
        self.v = fmts.convert(self.v, self.fmt, fmt)
        self.fmt = fmt

    def insert_silence(self, ms):
        s, _ = self.frames_of(*self.sel)
        k = rnd(ms * self.rate / 1000) * self.ch
        self.v[s - 1:s - 1] = [0] * k
        self.sel = [s, s + k - 1]


# ---------------------------------------------------------------- random programs

EDGE_VALUES = [0, 1, -1, 2, -2, 3, -3, 32767, -32768, 32766, 16384, -16384, 16383, -16385,
               21845, -21845, 21844, -21846, 27306, -27307, 27307, -27308, 10000, -10000]


def random_values(rng, n):
    pick = rng.random()
    out = []
    for _ in range(n):
        r = rng.random()
        if r < 0.3:
            out.append(rng.choice(EDGE_VALUES))
        elif r < 0.6 and pick < 0.5:
            out.append(rng.randint(-50, 50))
        else:
            out.append(rng.randint(-32768, 32767))
    return out


RATES = [8000, 11025, 16000, 22050, 44100, 48000]


LARGE_VALUES = 140000  # the most values of a large seed's file (--large-values)
SPILLED = []  # the seeds with a step past the memory cap (with --cap-bytes)


def wide_edges(fmt):
    """EDGE_VALUES for another format: the ends of the range, the halves, and the values whose
    products by Amplify's factors land on either side of its ends."""
    if fmts.is_float(fmt):
        return [0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.5, -2.0, 4.0, f32(1 / 3), f32(-0.1), 2.0 ** -24,
                1 - 2.0 ** -24, 2.0 ** -149, -(2.0 ** -140), 2.0 ** -126, f32(1e-30), 1000.0, f32(0.99999)]
    lo, hi = fmts.bounds(fmt)
    q = 1 << (fmt[1] - 2)
    out = [0, 1, -1, 2, -2, 3, -3, hi, lo, hi - 1, lo + 1, q, -q, q - 1, -q - 1]
    for factor in (1.2, 1.5, 2.0):
        k = int(hi / f32(factor))
        out += [k, k + 1, -k, -k - 1, -k - 2]
    return out


def random_wide_values(rng, n, fmt):
    edges, pick = wide_edges(fmt), rng.random()
    lo, hi = (-1.0, 1.0) if fmts.is_float(fmt) else fmts.bounds(fmt)
    out = []
    for _ in range(n):
        r = rng.random()
        if r < 0.3:
            out.append(rng.choice(edges))
        elif fmts.is_float(fmt):
            # Now and then past full scale, which a float file may hold.
            wide = 1e-3 if r < 0.6 and pick < 0.5 else (3.0 if r > 0.95 else 1.0)
            out.append(f32(rng.uniform(-wide, wide)))
        elif r < 0.6 and pick < 0.5:
            out.append(rng.randint(-50, 50))
        else:
            out.append(rng.randint(lo, hi))
    return out


def random_file(rng, path, max_frames, large=False, kinds=None):
    """A WAV file and the values the editor loads from it. `kinds`: the file kinds to pick from
    (bits, or "float"); by default 16 and 8 bits, as the programs have always been made."""
    channels = rng.choice([1, 1, 1, 2, 2, 3])
    bits = rng.choice(kinds or [16, 16, 8])
    rate = rng.choice(RATES)
    frames = rng.choice([1, 2, 3, 4, 5, rng.randint(1, max_frames), rng.randint(1, max_frames)])
    if large:  # past the blocks that the passes on all cores split the buffer into
        frames = rng.randint(70000, LARGE_VALUES) // channels
    # Now and then a file that ends in part of a frame, which loading keeps.
    n = frames * channels + (rng.randint(1, channels - 1) if channels > 1 and rng.random() < 0.15 else 0)
    if bits not in (8, 16):
        fmt = fmts.HELD[bits]
        values = random_wide_values(rng, n, fmt)
        extensible = rng.random() < 0.3  # the header Save keeps
        with open(path, "wb") as f:
            f.write(fmts.wav_bytes(fmts.pack(values, fmt), channels, rate, fmt, extensible))
        # Of these only whole frames load (with a note): the part frame is 16- and 8-bit's alone.
        return values[:len(values) // channels * channels], channels, rate, bits
    if bits == 16:
        raw = random_values(rng, n)
    else:
        raw = [rng.choice([128, 127, 129, 255, 254, 1, 0]) if rng.random() < 0.3 else rng.randint(0, 255)
               for _ in range(n)]
    write_wav(path, raw, channels, rate, bits)
    return load_values(raw, bits), channels, rate, bits


def random_range(rng, doc):
    n = len(doc.v)
    s = min(rng.choice([1, 1, 2, n, n - 1, n - 2, rng.randint(1, n), rng.randint(1, n)]), n)
    s = max(s, 1)
    e = s + rng.choice([0, 1, 2, 3, rng.randint(0, n)])
    return s, min(e, n)


# The steps without an argument, and those whose argument picks from a list.
PLAIN = {"delete": Doc.delete, "reverse": Doc.reverse, "silence": Doc.silence, "trim": Doc.trim}
CHOICES = {
    "amplify": ({"1.2": 1.2, "1.5": 1.5, "2": 2.0}, Doc.amplify),
    "fade": ({"in": 1, "out": 0}, Doc.fade),
    "compress": ({"1/4": 0.25, "1/2": 0.5, "3/4": 0.75}, Doc.compress),
    "expand": ({"4/3": f32(4 / 3), "2": 2.0, "4": 4.0}, Doc.expand),
}


def random_step(rng, doc, adds, max_len, save_to=None, wide=False):
    """One step as CLI words, applied to the model. `wide`: the steps of the programs over other
    sample formats than 16 and 8 bits, `convert` among them."""
    n = len(doc.v)
    r = rng.random()
    if save_to and r < 0.03:  # the saved state moves: Undo and Redo find it elsewhere
        doc.saved = len(doc.undo)
        doc.changed = False
        return ["saveas", save_to]
    if r < 0.20:
        s, e = random_range(rng, doc)
        doc.select(s, e)
        return ["select", str(s), str(e)]
    if r < 0.22:
        # Times in tenths of a millisecond: from the frame nearest the start to the last value
        # before the frame nearest the end.
        ks, ke = rng.randint(0, 40), rng.randint(1, 60)
        s = rnd(ks * doc.rate / 10000) * doc.ch + 1
        e = rnd(ke * doc.rate / 10000) * doc.ch
        if 1 <= s <= e <= n:
            doc.select(s, e)
            return ["select", "%d.%04d" % (ks // 10000, ks % 10000), "%d.%04d" % (ke // 10000, ke % 10000)]
        r = 0.1
    if r < 0.25:
        x = rng.randint(0, doc.width)
        doc.press("left", x)
        x2 = rng.choice([rng.randint(-2000, doc.width + 2000), x, x + rng.randint(-40, 40)])
        b = rng.choice(["left", "left", "left", "right"])
        doc.release(b, x2)
        return ["press", "left", str(x), "release", b, str(x2)]
    if r < 0.28 and doc.undo:
        doc.do_undo()
        return ["undo"]
    if r < 0.31 and doc.redo:
        doc.do_redo()
        return ["redo"]
    if r < 0.33 and len(doc.undo) >= 2:  # a long way back, often to the start
        k = rng.choice([len(doc.undo), rng.randint(2, len(doc.undo))])
        for _ in range(k):
            doc.do_undo()
        return ["undo"] * k
    if r < 0.35 and len(doc.redo) >= 2:
        k = rng.choice([len(doc.redo), rng.randint(2, len(doc.redo))])
        for _ in range(k):
            doc.do_redo()
        return ["redo"] * k
    if r < 0.38 and len(doc.v) >= doc.ch:
        frame = rng.choice([0, len(doc.v) // doc.ch, rng.randint(0, len(doc.v) // doc.ch)])
        name = "m%d" % doc.state
        doc.mark(frame, name)
        return ["marker", str(frame), name]
    if r < 0.395:
        n = rng.choice(["all", "all", "1", "2", str(doc.ch)])
        doc.chan = 0 if n == "all" else int(n)
        if doc.chan > doc.ch:  # refused: the file has no such channel
            doc.chan = 0
            return ["channel", "all"]
        return ["channel", n]
    if r < 0.40:
        mode = rng.choice(["mix", "insert", "overwrite"])
        doc.mode = mode
        return ["mode", mode]
    if r < 0.46:
        doc.copy()
        return ["copy"]
    choices = ["delete", "cut", "paste", "paste", "amplify", "fade", "reverse", "compress",
               "expand", "silence", "trim", "insert-silence", "gain", "normalize"]
    if adds:
        choices.append("add")
    if wide:
        choices.append("convert")
    if doc.ch >= 2:
        choices += ["swap-channels", "left-to-both", "right-to-both"]
        if rng.random() < 0.3:
            choices.append("mix-to-mono")
    what = rng.choice(choices)
    grows = what in ("expand", "insert-silence") or (what == "paste" and doc.mode == "insert")
    if grows and n > max_len:
        what = "delete"
    if what in PLAIN:
        doc.record(lambda: PLAIN[what](doc), moves=what != "silence")
        return [what]
    if what in CHOICES:
        table, op = CHOICES[what]
        k = rng.choice(list(table))
        doc.record(lambda: op(doc, table[k]), moves=what in ("compress", "expand"))
        return [what, k]
    if what == "cut":
        doc.copy()
        doc.record(doc.delete)
        return ["cut"]
    if what == "paste":
        if doc.clip is None or len(doc.clip[0]) < 2:
            doc.changed = True  # an empty clipboard records nothing, but counts as a change
            return ["paste"]
        doc.record(doc.paste, moves=doc.mode == "insert")
        return ["paste"]
    if what == "insert-silence":
        ms = rng.randint(1, 4)  # at least 8 frames at every rate
        doc.record(lambda: doc.insert_silence(ms))
        return ["insert-silence", "0.%03d" % ms]
    if what == "gain":
        db = rng.choice([rng.randint(-600, 400), rng.choice([60, 61, -60, 35, 400, -600, 0])])
        doc.record(lambda: doc.gain(db / 10), moves=False)
        return ["gain", "%.1f" % (db / 10)]
    if what == "normalize":
        db = rng.choice([rng.randint(-600, 0), 0, -1, -10, -60])
        doc.record(lambda: doc.normalize(db / 10), moves=False)
        return ["normalize", "%.1f" % (db / 10)]
    if what in ("swap-channels", "left-to-both", "right-to-both"):
        doc.record(lambda: doc.channel_tool(what), moves=False)
        return [what]
    if what == "mix-to-mono":
        doc.record(doc.mix_to_mono, moves=False)
        return [what]
    if what == "convert":
        name = rng.choice([k for k, f in sorted(fmts.NAMES.items()) if f != doc.fmt])
        doc.record(lambda: doc.convert(fmts.NAMES[name]), moves=False)
        return ["convert", name]
    path, values, channels, rate, fmt = rng.choice(adds)
    doc.record(lambda: doc.add(values, channels, rate, fmt), moves=False)
    return ["add", path]


# ---------------------------------------------------------------- one run


def number(word):
    """A printed sample: an integer, or a float printed with 9 digits, which reads back exactly."""
    try:
        return int(word)
    except ValueError:
        return f32(float(word))


def parse_output(text):
    """Blocks of 'S E', 'U R', the samples, the changed flag, the markers ('FRAME NAME') and the
    format ('int 24'), one block per state, then the clipboard's 'UB RATE CHANNELS' line and its
    values."""
    blocks, clip = [], None
    for line in text.split("\n"):
        words = line.split()
        if words in (["true"], ["false"]):
            blocks[-1][3] = words == ["true"]
            continue
        if len(words) == 2 and words[1].startswith("m"):
            blocks[-1][4].append((int(words[0]), words[1]))
            continue
        if len(words) == 2 and words[0] in ("int", "uint", "float"):
            blocks[-1][5] = (words[0], int(words[1]))
            continue
        words = [number(w) for w in words]
        if not words:
            continue
        if clip is not None:
            clip.extend(words)
        elif len(words) == 3:
            clip = words
        elif len(words) == 2:
            if blocks and blocks[-1][1] is None:
                blocks[-1][1] = words
            else:
                blocks.append([words, None, [], None, [], None])
        else:
            blocks[-1][2].extend(words)
    return blocks, clip


PRINT_STATE = ["print", "selection", "print", "history", "print", "samples", "print", "changed", "print",
               "markers"]


def resolve(marks, printed):
    """The markers an expression of Doc.marks stands for, given what each state printed."""
    if marks[0] == "at":
        return printed[marks[1]] if marks[1] < len(printed) else None
    base = resolve(marks[1], printed)
    if base is None:
        return None
    at = len([m for m in base if m[0] <= marks[2]])
    return base[:at] + [(marks[2], marks[3])] + base[at:]


# The files of the programs over the other formats: the document in a wider format (now and then
# 16 bits, to take wider sources in), its clipboard and added files in any.
WIDE_DOCUMENTS = [24, 24, 32, "float", "float", 16]
WIDE_SOURCES = [8, 16, 24, 32, "float"]


def run_seed(cli, seed, steps, workdir, keep, large=False, cap=None, wide=False):
    rng = random.Random(seed)
    main = os.path.join(workdir, "s%d.wav" % seed)
    values, channels, rate, bits = random_file(rng, main, 24, large, WIDE_DOCUMENTS if wide else None)
    sources = WIDE_SOURCES if wide else None
    doc = Doc(values, channels, rate, fmts.HELD[bits])
    argv = [cli]
    if rng.random() < 0.3:  # another view width for the pointer's steps
        doc.width = rng.choice([15, 1000, 4095, rng.randint(100, 30000)])
        argv += ["--width", str(doc.width), "--height", "3015"]
    if rng.random() < 0.4:  # a clipboard from a file of another rate or channel count
        other = os.path.join(workdir, "s%d_clip.wav" % seed)
        ov, och, orate, obits = random_file(rng, other, 12, kinds=sources)
        src = Doc(ov, och, orate, fmts.HELD[obits])
        s, e = random_range(rng, src)
        src.select(s, e)
        src.copy()
        doc.clip = src.clip
        argv += [other, "select", str(s), str(e), "copy", "open", main]
    else:
        argv.append(main)
    print_state = PRINT_STATE + (["print", "format"] if wide else [])
    argv += print_state
    adds = []
    for k in range(rng.choice([0, 1, 2])):
        path = os.path.join(workdir, "s%d_add%d.wav" % (seed, k))
        av, ach, arate, abits = random_file(rng, path, 30, large and rng.random() < 0.5, sources)
        adds.append((path, av, ach, arate, fmts.HELD[abits]))

    state = lambda: (list(doc.sel), [len(doc.undo), len(doc.redo)], list(doc.v), doc.changed, doc.marks,
                     doc.fmt if wide else None)
    expected = [state()]
    labels = ["open"]
    for k in range(steps):
        doc.state = k + 1
        # No saves on the way in 8 bits: an 8-bit save rounds against the file it replaces.
        mid = os.path.join(workdir, "s%d_mid.wav" % seed) if bits != 8 and doc.fmt != fmts.UINT8 else None
        step = random_step(rng, doc, adds, 600000 if large else 400, mid, wide)
        argv += step + print_state
        expected.append(state())
        labels.append(" ".join(os.path.basename(w) if w.endswith(".wav") else w for w in step))
    out_path = os.path.join(workdir, "s%d_out.wav" % seed)
    argv += ["print", "clip", "saveas", out_path]

    env = dict(os.environ)
    if cap is not None:
        cache = os.path.join(workdir, "s%d_cache" % seed)
        os.makedirs(cache, exist_ok=True)
        env.update(SONVIRA_HISTORY_CAP_BYTES=str(cap), XDG_CACHE_HOME=cache)
    proc = subprocess.run(argv, capture_output=True, text=True, timeout=120, env=env)
    command = " ".join(shlex.quote(a) for a in argv)
    if cap is not None:
        command = "SONVIRA_HISTORY_CAP_BYTES=%d XDG_CACHE_HOME=%s %s" % (cap, cache, command)

    got, clip = parse_output(proc.stdout)
    printed = [b[4] for b in got]
    for k, (want, have, label) in enumerate(zip(expected, got, labels)):
        sel, hist, vals, changed, marks, fmt = have
        problems = []
        if fmt != want[5]:
            problems.append("format %s, model %s" % (fmt, want[5]))
        if changed != want[3]:
            problems.append("changed %s, model %s" % (changed, want[3]))
        if marks != resolve(want[4], printed):
            problems.append("markers %s, model %s" % (marks, resolve(want[4], printed)))
        if sel != want[0]:
            problems.append("selection %s, model %s" % (sel, want[0]))
        if hist != want[1]:
            problems.append("history %s, model %s" % (hist, want[1]))
        at = 0
        if vals != want[2]:
            if len(vals) != len(want[2]):
                problems.append("length %d, model %d" % (len(vals), len(want[2])))
            diff = [i for i, (a, b) in enumerate(zip(vals, want[2])) if a != b]
            if diff:
                at = diff[0]
                problems.append("%d samples differ, first at %d: %s, model %s"
                                % (len(diff), at + 1, vals[at], want[2][at]))
        if problems:
            before = expected[k - 1] if k else ([], [], [])
            lo = max(at - 20, 0)
            return ("seed %d (%d ch, %d Hz, %s-bit): step %d '%s', selection before %s: %s\n"
                    "  from %d: before %s\n  cli    %s\n  model  %s\n  %s"
                    % (seed, channels, rate, bits, k, label, before[0], "; ".join(problems), lo + 1,
                       before[2][lo:lo + 50], vals[lo:lo + 50], want[2][lo:lo + 50], command))
    if proc.returncode != 0:
        return "seed %d: exit %d: %s\n  %s" % (seed, proc.returncode, proc.stderr.strip(), command)
    if len(got) != len(expected):
        return "seed %d: %d states printed, %d expected\n  %s" % (seed, len(got), len(expected), command)

    # A clipboard of one value counts as empty and prints no values.
    want = [len(doc.clip[0]), doc.clip[1], doc.clip[2]] + (doc.clip[0] if len(doc.clip[0]) >= 2 else []) if doc.clip else None
    if doc.clip and clip != want:
        return "seed %d: clipboard %s, model %s\n  %s" % (seed, clip[:10], want[:10], command)

    data = data_chunk(out_path)
    if bits == 8:
        ok = data == saved_bytes(doc.v, list(data_chunk(main)))
    elif doc.fmt == fmts.UINT8:  # converted: no file's bytes to give back, no mean to take back
        ok = data == saved_bytes(doc.v, [])
    else:
        # Save writes the document's own format: its header says so, its bytes are the values.
        with open(out_path, "rb") as f:
            named = fmts.file_format(f.read())
        ok = named is not None and named[0] == doc.fmt and data == fmts.pack(doc.v, doc.fmt)
    if not ok:
        return "seed %d: the saved file differs from the model\n  %s" % (seed, command)
    if fmt_channels(out_path) != doc.ch:
        return "seed %d: the saved file has %s channels, model %d\n  %s" % (seed, fmt_channels(out_path), doc.ch, command)
    # A step that changed more samples than the cap holds was kept, as the history counts show:
    # it can only have been on disk.
    if cap is not None and doc.biggest * (2 if fmts.held_as(doc.fmt) == INT16 else 4) > cap:
        SPILLED.append(seed)
    if not keep:
        for name in os.listdir(workdir):
            if name.startswith("s%d." % seed) or name.startswith("s%d_" % seed):
                path = os.path.join(workdir, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return None


def main():
    global LARGE_VALUES
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--seeds", type=int, default=150)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--steps", type=int, default=40)
    ap.add_argument("--large", type=int, default=1,
                    help="seeds on files of 70000 values and more, after the small ones")
    ap.add_argument("--large-steps", type=int, default=8)
    ap.add_argument("--large-values", type=int, default=LARGE_VALUES)
    ap.add_argument("--keep", help="keep the files of every seed in DIR")
    ap.add_argument("--cap-bytes", type=int, help="the history's memory cap, so that steps spill")
    ap.add_argument("--wide", action="store_true",
                    help="documents of 24 and 32 bits and float (sources of every format), convert among the steps")
    args = ap.parse_args()
    LARGE_VALUES = args.large_values
    # More seeds by hand, through ctest as well.
    args.seeds = int(os.environ.get("SONVIRA_EDIT_SEQUENCES", args.seeds))
    args.large = int(os.environ.get("SONVIRA_EDIT_SEQUENCES_LARGE", args.large))
    workdir = args.keep or tempfile.mkdtemp(prefix="sonvira-seq-")
    os.makedirs(workdir, exist_ok=True)
    failures = []
    runs = [(seed, args.steps, False) for seed in range(args.first, args.first + args.seeds)]
    runs += [(seed, args.large_steps, True) for seed in range(args.first, args.first + args.large)]
    for seed, steps, large in runs:
        problem = run_seed(args.cli, seed, steps, workdir, args.keep, large, args.cap_bytes, args.wide)
        if problem:
            failures.append(problem)
            print(problem, file=sys.stderr)
            if len(failures) >= 10:
                break
    if not args.keep:
        if failures:
            print("files kept in %s" % workdir, file=sys.stderr)
        else:
            os.rmdir(workdir)
    print("%d seeds, %d failed" % (len(runs), len(failures)))
    if args.cap_bytes is not None:
        print("%d seeds kept a step past the memory cap" % len(SPILLED))
        if not SPILLED and not failures:
            print("no step went past the memory cap", file=sys.stderr)
            return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
