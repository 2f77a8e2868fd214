#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Markers saved by sonvira-cli after adds, deletes and edits, read back by libsndfile: its
sndfile-info for the cue positions and the loops (with the cue each names), libsndfile itself
for the names, and the adtl list parsed here for the regions (libsndfile reads no ltxt).

The file: 1000 frames; "First" at 100, "Region" at 300 with a note and a region of 50 frames,
a cue with an empty label at 500, "Last" at 999; the cue ids 5, 20, 9, 7, out of order; one loop
300..349 that names the cue of "Region".

usage: marker_files.py --cli PATH
"""
import argparse
import ctypes
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile


def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def source():
    cue = lambda i, f: struct.pack("<II", i, f) + b"data" + struct.pack("<III", 0, 0, f)
    text = lambda cid, i, t: chunk(cid, struct.pack("<I", i) + t + b"\0")
    cues = [(7, 999), (20, 300), (5, 100), (9, 500)]
    adtl = (b"adtl" + text(b"note", 20, b"a note") + text(b"labl", 5, b"First") + text(b"labl", 20, b"Region") +
            chunk(b"ltxt", struct.pack("<IIIHHHH", 20, 50, 0x6E677200, 0, 0, 0, 0) + b"r\0") +
            chunk(b"labl", struct.pack("<I", 9)) + text(b"labl", 7, b"Last"))
    smpl = struct.pack("<9I", 0, 0, 125000, 60, 0, 0, 0, 1, 0) + struct.pack("<6I", 20, 0, 300, 349, 0, 0)
    body = (b"WAVE" + chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)) +
            chunk(b"data", struct.pack("<1000h", *range(1000))) +
            chunk(b"cue ", struct.pack("<I", len(cues)) + b"".join(cue(i, f) for i, f in cues)) +
            chunk(b"LIST", adtl) + chunk(b"smpl", smpl))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def adtl_regions(path):
    """{cue id: region length} and the ids of the entries in their order."""
    b = open(path, "rb").read()
    at, regions, order = 12, {}, []
    while at + 8 <= len(b):
        cid, size = b[at:at + 4], struct.unpack("<I", b[at + 4:at + 8])[0]
        if cid == b"LIST" and b[at + 8:at + 12] == b"adtl":
            p = at + 12
            while p + 8 <= at + 8 + size:
                eid, esize = b[p:p + 4], struct.unpack("<I", b[p + 4:p + 8])[0]
                order.append(eid.decode())
                if eid == b"ltxt":
                    cue, length = struct.unpack("<II", b[p + 8:p + 16])
                    regions[cue] = length
                p += 8 + esize + (esize & 1)
        at += 8 + size + (size & 1)
    return regions, order


class Cue(ctypes.Structure):
    _fields_ = [("indx", ctypes.c_int32), ("position", ctypes.c_uint32), ("fcc_chunk", ctypes.c_int32),
                ("chunk_start", ctypes.c_int32), ("block_start", ctypes.c_int32),
                ("sample_offset", ctypes.c_uint32), ("name", ctypes.c_char * 256)]


class Cues(ctypes.Structure):
    _fields_ = [("cue_count", ctypes.c_uint32), ("cue_points", Cue * 100)]


class Info(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


SFM_READ, SFC_GET_CUE = 0x10, 0x10CE


def libsndfile_cues(path):
    """(id, frame, name) of every cue point, as libsndfile reads them."""
    sf = ctypes.CDLL("libsndfile.so.1")
    sf.sf_open.restype = ctypes.c_void_p
    info = Info()
    handle = sf.sf_open(path.encode(), SFM_READ, ctypes.byref(info))
    if not handle:
        return None
    cues = Cues()
    ok = sf.sf_command(ctypes.c_void_p(handle), SFC_GET_CUE, ctypes.byref(cues), ctypes.sizeof(cues))
    sf.sf_close(ctypes.c_void_p(handle))
    if not ok:
        return []
    return [(c.indx, c.sample_offset, c.name.decode("latin1")) for c in cues.cue_points[:cues.cue_count]]


def sndfile_info(path):
    """(id, frame) of the cue points and (cue id, start, end) of the loops that sndfile-info shows."""
    out = subprocess.run(["sndfile-info", path], capture_output=True, text=True).stdout
    cues, loops = [], []
    for line in out.splitlines():
        m = re.match(r"\s+Cue ID : +(\d+)\s+Pos : +(\d+)", line)
        if m:
            cues.append((int(m.group(1)), int(m.group(2))))
        m = re.match(r"\s+Cue ID : +(\d+)\s+Type : +\d+\s+Start : +(\d+)\s+End : +(\d+)", line)
        if m:
            loops.append((int(m.group(1)), int(m.group(2)), int(m.group(3))))
    return cues, loops


R, E = "Region", ""  # the cue with the region, and the one with the empty label
# steps, then the markers as (frame, name) in order, the region's length, the loop (start, end).
CASES = [
    ("add", ["marker", "600", "new"],
     [(100, "First"), (300, R), (500, E), (600, "new"), (999, "Last")], 50, (300, 349)),
    ("delete a marker", ["unmark", "100"], [(300, R), (500, E), (999, "Last")], 50, (300, 349)),
    ("delete before", ["select", "1", "200", "delete"], [(100, R), (300, E), (799, "Last")], 50, (100, 149)),
    ("delete inside the region", ["select", "321", "340", "delete"],
     [(100, "First"), (300, R), (480, E), (979, "Last")], 30, (300, 329)),
    ("delete past the region's end", ["select", "311", "1000", "delete"],
     [(100, "First"), (300, R)], 10, None),
    ("insert inside the region", ["select", "311", "311", "insert-silence", "0.001"],
     [(100, "First"), (300, R), (508, E), (1007, "Last")], 58, (300, 357)),
    ("trim", ["select", "301", "330", "trim"], [(0, R)], 30, None),
]


def check(cli, workdir, name, steps, markers, region, loop):
    src, out = os.path.join(workdir, "in.wav"), os.path.join(workdir, "out.wav")
    open(src, "wb").write(source())
    r = subprocess.run([cli, src] + steps + ["saveas", out], capture_output=True, text=True)
    if r.returncode != 0:
        return ["sonvira-cli failed: " + r.stderr.strip()]
    problems = []
    cues, loops = sndfile_info(out)
    ids = list(range(1, len(markers) + 1))
    if cues != [(i, f) for i, (f, _) in zip(ids, markers)]:
        problems.append("sndfile-info reads the cue points %s" % cues)
    named = libsndfile_cues(out)
    if named != [(i, f, n) for i, (f, n) in zip(ids, markers)]:
        problems.append("libsndfile reads %s" % named)
    region_id = 1 + [n for _, n in markers].index(R)
    regions, order = adtl_regions(out)
    if regions != {region_id: region}:
        problems.append("regions %s, expected {%d: %d}" % (regions, region_id, region))
    if order != sorted(order, key=["labl", "note", "ltxt"].index):
        problems.append("adtl entries in the order %s" % order)
    want_loops = [(region_id,) + loop] if loop else []
    if loops != want_loops:
        problems.append("loops %s, expected %s" % (loops, want_loops))
    return ["%s: %s" % (name, p) for p in problems]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    a = ap.parse_args()
    try:
        ctypes.CDLL("libsndfile.so.1")
    except OSError:
        print("skipped: libsndfile is missing")
        return 77
    if not shutil.which("sndfile-info"):
        print("skipped: sndfile-info is missing (package sndfile-programs)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="sonvira-markers-") as workdir:
        for case in CASES:
            failures += check(a.cli, workdir, *case)
    for f in failures:
        print("FAIL " + f)
    print("%d cases, %d problems" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
