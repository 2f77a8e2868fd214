#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Helpers of the end-to-end tests: make a tone file, find the views in a screenshot and count
their colours, record a capture with the moment of each piece, and judge the plays heard in it
and the playback cursor in screenshots. Standard library only; screenshots are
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
    """A screenshot as width, height and RGB bytes (a PNG, or an X window dump named *.xwd)."""
    source = 'xwd:' + path if path.endswith('.xwd') else path
    ppm = subprocess.run(['convert', source, '-depth', '8', 'ppm:-'], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # P6 W H MAX, whitespace separated, comments from # to the line's end
        while ppm[pos:pos + 1].isspace():
            pos += 1
        if ppm[pos:pos + 1] == b'#':
            pos = ppm.index(b'\n', pos)
            continue
        start = pos
        while not ppm[pos:pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    w, h = int(fields[1]), int(fields[2])
    return w, h, ppm[pos + 1:]


KINDS = {(0, 0, 0): 'black', (0, 255, 0): 'green', (0, 0, 255): 'blue', (0, 255, 255): 'cyan',
         # the channel lanes: the ruler's strip, centre lines, separators, the selection's shade,
         # a channel left alone while another is chosen
         (32, 32, 32): 'ruler', (70, 70, 70): 'centre', (110, 110, 110): 'separator', (0, 0, 112): 'shade',
         (0, 110, 0): 'resting'}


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
            # The time ruler's captions break the rows under it: a band that goes on a few rows
            # below, at the same place, is the same view.
            last = rects[-1] if rects else None
            if last and abs(last[0] - x0) <= 2 and y0 - (last[1] + last[3]) < 30:
                rects[-1] = (last[0], last[1], max(last[2], width), y - last[1])
            else:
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
            kind = kind if kind in counts else 'black'  # the lanes' backgrounds count as the view's
            counts[kind] += 1
            if kind == 'blue':
                blue_cols.append(x - x0)
    print(' '.join(f'{k} {v}' for k, v in counts.items()),
          'bluefrom', min(blue_cols, default=-1), 'blueto', max(blue_cols, default=-1))


def play_and_stop(path):
    """The centres of the enabled Play button and, while sound plays, of the Stop button: Play
    is the toolbar's first filled green picture (Add's and Reverse's follow further right), Stop
    the red picture right beside it, enabled only while sound plays."""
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

    def first_run(cols):
        return [c for i, c in enumerate(cols) if all(cols[j + 1][0] - cols[j][0] == 1 for j in range(i))]

    play = columns((0, 176, 0), range(w))
    if not play:
        return
    play = first_run(play)
    play_x, play_y = centre(play)
    stop = columns((208, 32, 32), range(play_x, min(w, play_x + 40)))
    print(play_x, play_y, *(centre(first_run(stop)) if stop else ()))


def tone_parts(out, rate, channels, *parts):
    """16-bit, the same in every channel, level 12000: parts F:SECONDS one after another."""
    data = array.array('h')
    phase = 0.0
    for part in parts:
        f, secs = (float(v) for v in part.split(':'))
        for _ in range(int(rate * secs)):
            phase += 2 * math.pi * f / rate
            data.extend([int(round(12000 * math.sin(phase)))] * channels)
    body = data.tobytes()
    header = b'RIFF' + struct.pack('<I', 36 + len(body)) + b'WAVEfmt ' + \
        struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * 2 * channels, 2 * channels, 16) + \
        b'data' + struct.pack('<I', len(body))
    with open(out, 'wb') as f:
        f.write(header + body)


def record(raw, times):
    """Copies a raw capture from stdin to RAW and notes in TIMES when each piece arrived (bytes
    so far, wall clock), so that a sample's moment can be told from its place."""
    import os
    import time
    with open(raw, 'wb') as r, open(times, 'w') as t:
        total = 0
        while True:
            piece = os.read(0, 4096)
            if not piece:
                return
            now = time.time()
            r.write(piece)
            r.flush()
            total += len(piece)
            t.write(f'{total} {now:.6f}\n')
            t.flush()


LOUD = 2000  # of a tone at 12000: every sample but those next to a zero crossing


class Capture:
    def __init__(self, raw, times, rate):
        self.rate = rate
        self.data = array.array('h')
        with open(raw, 'rb') as f:
            self.data.frombytes(f.read())
        self.marks = []
        with open(times) as f:
            for line in f:
                n, t = line.split()
                self.marks.append((int(n) // 2, float(t)))

    def wall(self, sample):
        """When `sample` reached the recorder: the arrival of its piece, less the samples after it."""
        for n, t in self.marks:
            if n > sample:
                return t - (n - sample) / self.rate
        n, t = self.marks[-1]
        return t + (sample - n) / self.rate

    def sample(self, wall):
        for n, t in self.marks:
            if t >= wall:
                return max(0, int(n - (t - wall) * self.rate))
        return len(self.data)

    def sound_after(self, wall):
        """The first stretch of sound from `wall` on: first and last loud sample, or None. A
        stretch ends at 30 ms without a loud sample."""
        return self.sound_from(self.sample(wall))

    def sound_from(self, i):
        """The same from sample i on."""
        d = self.data
        while i < len(d) and abs(d[i]) <= LOUD:
            i += 1
        if i >= len(d):
            return None
        first = last = i
        gap = int(0.03 * self.rate)
        while i < len(d) and i - last <= gap:
            if abs(d[i]) > LOUD:
                last = i
            i += 1
        return first, last

    def pitch(self, first, last):
        """The median of the frequencies of the 50 ms frames (one frame for a shorter sound)."""
        step = self.rate // 20
        spans = [(p, p + step) for p in range(first, last - step + 2, step)] or [(first, last + 1)]
        freqs = []
        for a, b in spans:
            chunk = self.data[a:b]
            crossings = sum(1 for i in range(1, len(chunk)) if (chunk[i - 1] < 0) != (chunk[i] < 0))
            freqs.append(crossings / 2 / (len(chunk) / self.rate))
        freqs.sort()
        return freqs[len(freqs) // 2]


def cursor_column(px, width, x0, y0, w, h):
    """The column (from x0) of the playback cursor, a red line through the view, or -1."""
    for x in range(x0, x0 + w):
        hits = sum(1 for y in range(y0, y0 + h) if px[3 * (y * width + x):3 * (y * width + x) + 3] == b'\xff\x00\x00')
        if hits >= h * 0.8:
            return x - x0
    return -1


def judge(events, raw, times, rate):
    """Checks the plays and screenshots that EVENTS lists against the capture; prints the figures
    and exits non-zero on any fault. Lines of EVENTS:
      doc LENGTH CHANNELS                        the open file (values) and its channels
      views WX WY WW WH SX SY SW SH              the two views on the screen
      play NAME CLICK STOP|- S E LO HI           a play of values S..E pressed at CLICK, stopped at
                                                 STOP or heard whole, pitch within LO..HI Hz
      loop NAME CLICK STOP S E LO HI             Loop Play of values S..E pressed at CLICK, stopped at
                                                 STOP: round after round of it, pitch within LO..HI Hz
      shot PNG T0 T1 NAME                        a screenshot taken between T0 and T1 while NAME plays
      gone PNG                                   a screenshot with no cursor in either view"""
    cap = Capture(raw, times, rate)
    faults, plays, latencies = [], {}, []
    view_w = 10455.0  # twips; 15 twips to the pixel at 96 dpi
    order = {'doc': 0, 'views': 0, 'play': 1}  # plays before the screenshots taken during them
    lines = sorted((line.split() for line in open(events) if line.strip()), key=lambda f: order.get(f[0], 2))
    for f in lines:
        if f[0] == 'doc':
            length, channels = int(f[1]), int(f[2])
        elif f[0] == 'views':
            wx, wy, ww, wh, sx, sy, sw, sh = (int(v) for v in f[1:9])
        elif f[0] == 'play':
            name, click, stop, s, e, lo, hi = f[1], float(f[2]), f[3], int(f[4]), int(f[5]), float(f[6]), float(f[7])
            found = cap.sound_after(click - 0.02)
            if not found:
                faults.append(f'{name}: nothing heard')
                continue
            first, last = found
            onset = cap.wall(first)
            heard = (last - first + 1) / rate
            latency = onset - click
            latencies.append(latency)
            pitch = cap.pitch(first, last)
            plays[name] = (onset, s, e)
            want = ((e - s + 1) // channels) / rate
            if stop == '-':
                print(f'{name}: heard {heard:.4f} s of {want:.4f} s ({(heard - want) * 1000:+.1f} ms), '
                      f'latency {latency * 1000:.0f} ms, pitch {pitch:.0f} Hz')
                if abs(heard - want) > 0.010:
                    faults.append(f'{name}: heard {heard:.4f} s, the selection is {want:.4f} s')
            else:
                ended = cap.wall(last) - float(stop)
                print(f'{name}: stopped after {heard:.3f} s, sound ended {ended * 1000:+.0f} ms after the press, '
                      f'latency {latency * 1000:.0f} ms, pitch {pitch:.0f} Hz')
                if not (0.2 < heard < want - 0.5 and ended < 0.15):
                    faults.append(f'{name}: Stop did not end the sound at once ({heard:.3f} s, {ended:+.3f} s)')
            if not lo <= pitch <= hi:
                faults.append(f'{name}: pitch {pitch:.0f} Hz, not {lo:.0f}..{hi:.0f}')
        elif f[0] == 'loop':
            name, click, stop, s, e, lo, hi = f[1], float(f[2]), float(f[3]), int(f[4]), int(f[5]), float(f[6]), float(f[7])
            # Every stretch of sound from the press until a little after the stop.
            stretches, i = [], cap.sample(click - 0.02)
            while True:
                found = cap.sound_from(i)
                if not found or cap.wall(found[0]) > stop + 0.15:
                    break
                stretches.append(found)
                i = found[1] + 1
            if not stretches:
                faults.append(f'{name}: nothing heard')
                continue
            want = ((e - s + 1) // channels) / rate
            heard = sum(b - a + 1 for a, b in stretches) / rate
            ended = cap.wall(stretches[-1][1]) - stop
            pitches = [cap.pitch(a, b) for a, b in stretches]
            print(f'{name}: heard {heard:.3f} s in {len(stretches)} stretches while looping {want:.3f} s for '
                  f'{stop - click:.3f} s, sound ended {ended * 1000:+.0f} ms after the stop, pitches '
                  + ' '.join(f'{p:.0f}' for p in pitches))
            # Played on past the selection, the file's next part (another pitch) would be heard.
            if heard < 3 * want or heard > stop - click + 0.05:
                faults.append(f'{name}: {heard:.3f} s heard, not round after round of {want:.3f} s')
            if ended > 0.15:
                faults.append(f'{name}: Stop did not end the loop at once ({ended:+.3f} s)')
            if not all(lo <= p <= hi for p in pitches):
                faults.append(f'{name}: pitches {pitches}, not {lo:.0f}..{hi:.0f}')
        elif f[0] in ('shot', 'gone'):
            width, _, px = read_png(f[1])
            cw = cursor_column(px, width, wx, wy, ww, wh)
            cs = cursor_column(px, width, sx, sy, sw, sh)
            if f[0] == 'gone':
                print(f'{f[1]}: cursor columns {cw} {cs}')
                if cw >= 0 or cs >= 0:
                    faults.append(f'{f[1]}: the cursor is still shown')
                continue
            t0, t1, name = float(f[2]), float(f[3]), f[4]
            if name not in plays:
                faults.append(f'{f[1]}: {name} was not heard')
                continue
            onset, s, e = plays[name]

            def at(t):  # picWave and picSel columns of the frame heard at wall time t
                index = s + max(0, int((t - onset) * rate)) * channels
                return (int(index / (length / view_w) / 15), int((index - s + 1) / ((e - s + 1) / view_w) / 15))
            lo_w, lo_s = at(t0 - 0.03)
            hi_w, hi_s = at(t1 + 0.03)
            # The moment the picSel column stands for, against the middle of the grab.
            shown = onset + (cs * 15 * (e - s + 1) / view_w / channels) / rate
            print(f'{f[1]}: picWave cursor at {cw} (sound: {lo_w}..{hi_w}), picSel at {cs} ({lo_s}..{hi_s}): '
                  f'the sound of {((t0 + t1) / 2 - shown) * 1000:.0f} ms before the middle of the grab')
            if not (lo_w - 1 <= cw <= hi_w + 1 and lo_s - 1 <= cs <= hi_s + 1):
                faults.append(f'{f[1]}: the cursor is not where the sound is')
    if latencies:
        latencies.sort()
        print(f'start latency: median {latencies[len(latencies) // 2] * 1000:.0f} ms, '
              f'highest {latencies[-1] * 1000:.0f} ms of {len(latencies)} plays')
        if latencies[-1] > 0.25:
            faults.append(f'a play started {latencies[-1] * 1000:.0f} ms after the press')
    for fault in faults:
        print('FAIL:', fault)
    sys.exit(1 if faults else 0)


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
    elif cmd == 'tone-parts':
        tone_parts(args[0], int(args[1]), int(args[2]), *args[3:])
    elif cmd == 'record':
        record(args[0], args[1])
    elif cmd == 'judge':
        judge(args[0], args[1], args[2], int(args[3]))
    else:
        sys.exit(f'unknown command {cmd}')
