#!/usr/bin/env python3
"""Helpers of the end-to-end tests: make a tone file, find the views in a screenshot and count
their colours, and find the sounds in a raw capture. Standard library only; screenshots are
read through ImageMagick's convert."""
import array
import math
import struct
import subprocess
import sys


def tone(out, rate, seconds, *freqs):
    """16-bit mono; the frequencies follow each other in equal parts, the level swells and ebbs."""
    n = int(rate * seconds)
    part = n // len(freqs)
    data = array.array('h')
    phase = 0.0
    for i in range(n):
        f = freqs[min(i // part, len(freqs) - 1)]
        phase += 2 * math.pi * f / rate
        level = 0.55 + 0.45 * math.sin(2 * math.pi * i / n * 3) if len(freqs) == 1 else 1.0
        data.append(int(round(12000 * level * math.sin(phase))))
    body = data.tobytes()
    header = b'RIFF' + struct.pack('<I', 36 + len(body)) + b'WAVEfmt ' + \
        struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * 2, 2, 16) + b'data' + struct.pack('<I', len(body))
    with open(out, 'wb') as f:
        f.write(header + body)


def read_png(path):
    ppm = subprocess.run(['convert', path, '-depth', '8', 'ppm:-'], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # P6 W H MAX, whitespace separated
        while ppm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not ppm[pos:pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    w, h = int(fields[1]), int(fields[2])
    return w, h, ppm[pos + 1:]


KINDS = {(0, 0, 0): 'black', (0, 255, 0): 'green', (0, 0, 255): 'blue', (0, 255, 255): 'cyan'}


def views(path):
    """The two view rectangles: bands of rows holding a long run of view colours."""
    w, h, px = read_png(path)
    rows = []
    for y in range(h):
        best, run, start, best_start = 0, 0, 0, 0
        for x in range(w):
            i = 3 * (y * w + x)
            if tuple(px[i:i + 3]) in KINDS:
                if run == 0:
                    start = x
                run += 1
                if run > best:
                    best, best_start = run, start
            else:
                run = 0
        rows.append((best, best_start))
    rects, y = [], 0
    while y < h:
        if rows[y][0] >= 600:
            y0, x0, width = y, rows[y][1], rows[y][0]
            while y < h and rows[y][0] >= 600:
                y += 1
            rects.append((x0, y0, width, y - y0))
        y += 1
    for r in rects:
        print(*r)


def colours(path, x0, y0, w, h):
    """Counts per colour in the rectangle, and the first and last column holding blue."""
    width, _, px = read_png(path)
    counts = {k: 0 for k in ('black', 'green', 'blue', 'cyan', 'other')}
    blue_cols = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            i = 3 * (y * width + x)
            kind = KINDS.get(tuple(px[i:i + 3]), 'other')
            counts[kind] += 1
            if kind == 'blue':
                blue_cols.append(x - x0)
    print(' '.join(f'{k} {v}' for k, v in counts.items()),
          'bluefrom', min(blue_cols, default=-1), 'blueto', max(blue_cols, default=-1))


def play_and_stop(path):
    """The centres of the enabled Play and Stop buttons: Stop is the one filled red square of the
    toolbar, Play the filled green triangle left of it."""
    w, h, px = read_png(path)

    def columns(rgb, x_range):
        cols = []
        for x in x_range:
            ys = [y for y in range(min(h, 80)) if tuple(px[3 * (y * w + x):3 * (y * w + x) + 3]) == rgb]
            if len(ys) >= 6:
                cols.append((x, sum(ys) // len(ys)))
        return cols

    def centre(cols):
        return sum(c[0] for c in cols) // len(cols), sum(c[1] for c in cols) // len(cols)

    stop = columns((208, 32, 32), range(w))
    if not stop:
        return
    sx, sy = centre(stop)
    play = columns((0, 176, 0), range(max(0, sx - 40), sx))
    if play:
        print(*centre(play), sx, sy)


def segments(raw, rate):
    """Stretches of sound in a capture (s16le mono): start and length in seconds, frequency by
    zero crossings, peak. Gaps shorter than 60 ms do not split a stretch."""
    data = array.array('h')
    with open(raw, 'rb') as f:
        data.frombytes(f.read())
    frame = rate // 100
    loud = []
    for k in range(len(data) // frame):
        chunk = data[k * frame:(k + 1) * frame]
        loud.append(math.sqrt(sum(v * v for v in chunk) / frame) > 400)
    spans, k = [], 0
    while k < len(loud):
        if loud[k]:
            a = k
            while k < len(loud) and (loud[k] or any(loud[k:k + 6])):
                k += 1
            spans.append((a, k))
        k += 1
    for a, b in spans:
        chunk = data[a * frame:b * frame]
        crossings = sum(1 for i in range(1, len(chunk)) if (chunk[i - 1] < 0) != (chunk[i] < 0))
        secs = len(chunk) / rate
        print(f'{a / 100:.2f} {secs:.2f} {crossings / 2 / secs:.0f} {max(abs(v) for v in chunk)}')


def frequencies(raw, rate, start, length):
    """The frequency of every 50 ms inside a stretch, by zero crossings."""
    data = array.array('h')
    with open(raw, 'rb') as f:
        data.frombytes(f.read())
    step = rate // 20
    a = int(float(start) * rate)
    out = []
    for p in range(a, a + int(float(length) * rate) - step + 1, step):
        chunk = data[p:p + step]
        crossings = sum(1 for i in range(1, len(chunk)) if (chunk[i - 1] < 0) != (chunk[i] < 0))
        out.append(str(round(crossings / 2 / 0.05)))
    print(' '.join(out))


if __name__ == '__main__':
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == 'tone':
        tone(args[0], int(args[1]), float(args[2]), *[float(f) for f in args[3:]])
    elif cmd == 'views':
        views(args[0])
    elif cmd == 'colours':
        colours(args[0], *[int(v) for v in args[1:5]])
    elif cmd == 'play-and-stop':
        play_and_stop(args[0])
    elif cmd == 'segments':
        segments(args[0], int(args[1]))
    elif cmd == 'frequencies':
        frequencies(args[0], int(args[1]), args[2], args[3])
    else:
        sys.exit(f'unknown command {cmd}')
