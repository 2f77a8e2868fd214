#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the toolbar pictures (16 x 15) and the window icon (32 x 32) as XPM files.

Run from this folder after changing a picture; the XPM files are committed.
"""
import math

PALETTE = {
    '.': 'None', 'k': '#000000', 'w': '#FFFFFF', 'g': '#808080', 'l': '#C0C0C0',
    'y': '#FFD040', 'o': '#C09020', 'b': '#2050D0', 'B': '#0000FF', 'r': '#D02020',
    'G': '#00B000', 'L': '#00FF00', 'c': '#00FFFF', 'n': '#806040',
}


class Grid:
    def __init__(self, w, h, fill='.'):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # filled, inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c); self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c); self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def polygon(self, pts, c):  # filled, even-odd by pixel centres
        for y in range(self.h):
            for x in range(self.w):
                px, py, inside = x + 0.5, y + 0.5, False
                for i in range(len(pts)):
                    (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                    if (ya > py) != (yb > py) and px < xa + (py - ya) * (xb - xa) / (yb - ya):
                        inside = not inside
                if inside:
                    self.set(x, y, c)

    def xpm(self, name):
        used = sorted({c for row in self.px for c in row})
        out = ['/* XPM */', f'static const char *{name}[] = {{',
               f'"{self.w} {self.h} {len(used)} 1",']
        out += [f'"{c} c {PALETTE[c]}",' for c in used]
        out += [f'"{"".join(row)}",' for row in self.px]
        out[-1] = out[-1].rstrip(',')
        return '\n'.join(out) + '\n};\n'


def arrow(g, x0, x1, y, c, head=3):
    """A horizontal arrow from x0 to x1 (the head at x1), two pixels thick."""
    step = 1 if x1 > x0 else -1
    g.line(x0, y, x1 - step * head, y, c)
    g.line(x0, y + 1, x1 - step * head, y + 1, c)
    g.polygon([(x1 + (1 if step > 0 else 0), y + 1), (x1 - step * (head + 1) + (1 if step > 0 else 0), y - head + 1),
               (x1 - step * (head + 1) + (1 if step > 0 else 0), y + head + 1)], c)


def page(g, x0, y0, x1, y1, fold=3):
    g.rect(x0, y0, x1, y1, 'w')
    g.frame(x0, y0, x1, y1, 'k')
    g.polygon([(x1 - fold + 1, y0), (x1 + 1, y0), (x1 + 1, y0 + fold)], '.')
    g.line(x1 - fold, y0, x1 - fold, y0 + fold, 'k')
    g.line(x1 - fold, y0 + fold, x1, y0 + fold, 'k')
    g.line(x1 - fold, y0, x1, y0 + fold, 'k')


def wave_lines(g, x0, x1, y0, y1, c):
    for y in range(y0, y1 + 1, 2):
        g.line(x0, y, x1, y, c)


def draw_open():
    g = Grid(16, 15)
    g.polygon([(1, 3), (6, 3), (7, 5), (13, 5), (13, 13), (1, 13)], 'y')
    g.frame(1, 5, 13, 13, 'k'); g.line(1, 3, 1, 13, 'k'); g.line(1, 3, 5, 3, 'k'); g.line(6, 4, 6, 5, 'k')
    g.polygon([(4, 8), (16, 8), (13, 14), (1, 14)], 'o')
    g.line(4, 8, 15, 8, 'k'); g.line(15, 8, 12, 13, 'k'); g.line(4, 8, 1, 13, 'k')
    return g


def draw_save():
    g = Grid(16, 15)
    g.rect(1, 0, 14, 14, 'b'); g.frame(1, 0, 14, 14, 'k')
    g.rect(4, 1, 11, 6, 'w'); g.line(5, 3, 10, 3, 'l'); g.line(5, 5, 10, 5, 'l')
    g.rect(4, 9, 11, 14, 'l'); g.rect(8, 10, 9, 13, 'k'); g.line(4, 9, 11, 9, 'k')
    return g


def draw_cut():
    g = Grid(16, 15)
    g.line(4, 0, 9, 8, 'g'); g.line(5, 0, 10, 8, 'k')
    g.line(11, 0, 6, 8, 'g'); g.line(10, 0, 5, 8, 'k')
    for cx in (4, 11):
        for a in range(24):
            t = 2 * math.pi * a / 24
            g.set(round(cx + 2.4 * math.cos(t)), round(11 + 2.4 * math.sin(t)), 'r')
    g.line(5, 8, 4, 9, 'r'); g.line(10, 8, 11, 9, 'r')
    return g


def draw_copy():
    g = Grid(16, 15)
    page(g, 1, 0, 9, 10)
    wave_lines(g, 3, 6, 4, 8, 'g')
    page(g, 6, 4, 14, 14)
    wave_lines(g, 8, 12, 8, 12, 'b')
    return g


def draw_paste():
    g = Grid(16, 15)
    g.rect(1, 2, 11, 14, 'n'); g.frame(1, 2, 11, 14, 'k')
    g.rect(4, 0, 8, 3, 'l'); g.frame(4, 0, 8, 3, 'k')
    page(g, 7, 6, 15, 14)
    wave_lines(g, 9, 13, 9, 13, 'b')
    return g


def draw_play():
    g = Grid(16, 15)
    g.polygon([(4, 1), (13, 7.5), (4, 14)], 'G')
    g.line(4, 1, 4, 13, 'k'); g.line(4, 1, 12, 7, 'k'); g.line(4, 13, 12, 7, 'k')
    return g


def draw_stop():
    g = Grid(16, 15)
    g.rect(3, 2, 12, 11, 'r'); g.frame(3, 2, 12, 11, 'k')
    return g


def draw_record():
    g = Grid(16, 15)
    for y in range(15):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7)
            if d <= 5.2:
                g.set(x, y, 'r' if d <= 4.3 else 'k')
    return g


def draw_delete():
    g = Grid(16, 15)
    for d in (0, 1):
        g.line(2 + d, 1, 12 + d, 12, 'r'); g.line(13 - d, 1, 3 - d, 12, 'r')
    return g


def draw_amplify():
    g = Grid(16, 15)
    for i, h in enumerate((2, 4, 6, 9, 12)):
        x = 1 + 3 * i
        g.rect(x, 12 - h, x + 1, 12, 'b')
    g.line(0, 14, 15, 14, 'k')
    return g


def draw_add():
    g = Grid(16, 15)
    page(g, 1, 0, 10, 13)
    wave_lines(g, 3, 7, 4, 10, 'g')
    g.rect(11, 7, 12, 14, 'G'); g.rect(8, 10, 15, 11, 'G')
    return g


def draw_fade(rising):
    g = Grid(16, 15)
    for x in range(16):
        amp = (x if rising else 15 - x) / 15 * 6
        for y in range(15):
            if abs(y - 7) <= amp and (x + y) % 2 == 0:
                g.set(x, y, 'B')
        g.set(x, round(7 - amp), 'k'); g.set(x, round(7 + amp), 'k')
    return g


def draw_reverse():
    g = Grid(16, 15)
    arrow(g, 1, 14, 3, 'b')
    arrow(g, 14, 1, 10, 'G')
    return g


def draw_compress():
    g = Grid(16, 15)
    g.rect(7, 0, 8, 14, 'g')
    arrow(g, 0, 6, 6, 'b')
    arrow(g, 15, 9, 6, 'b')
    return g


def draw_expand():
    g = Grid(16, 15)
    g.rect(7, 0, 8, 14, 'g')
    arrow(g, 6, 0, 6, 'b')
    arrow(g, 9, 15, 6, 'b')
    return g


def draw_icon():
    g = Grid(32, 32, 'k')
    g.frame(0, 0, 31, 31, 'l')
    g.line(2, 16, 29, 16, 'g')
    pts = []
    for x in range(2, 30):
        env = math.sin(math.pi * (x - 2) / 27)
        pts.append((x, round(16 - 11 * env * math.sin((x - 2) * 1.3))))
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        g.line(xa, ya, xb, yb, 'B' if 11 <= xa < 20 else 'L')
    g.rect(3, 27, 28, 29, 'g'); g.rect(11, 27, 19, 29, 'c')
    return g


PICTURES = {
    'Open': draw_open, 'Save': draw_save, 'Cut': draw_cut, 'Copy': draw_copy, 'Paste': draw_paste,
    'Play': draw_play, 'Stop': draw_stop, 'Delete': draw_delete, 'Amplify': draw_amplify, 'Add': draw_add,
    'FadeIn': lambda: draw_fade(True), 'FadeOut': lambda: draw_fade(False), 'Reverse': draw_reverse,
    'Compress': draw_compress, 'Expand': draw_expand, 'Record': draw_record,
}

if __name__ == '__main__':
    for key, draw in PICTURES.items():
        g = draw()
        assert (g.w, g.h) == (16, 15), key
        with open(f'toolbar/{key}.xpm', 'w') as f:
            f.write(g.xpm(key.lower() + '_xpm'))
    with open('sonvira.xpm', 'w') as f:
        f.write(draw_icon().xpm('sonvira_xpm'))
