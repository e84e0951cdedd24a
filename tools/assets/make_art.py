#!/usr/bin/env python3
"""Writes the text-art sources of the game font and the sprites under assets/.

The text art is the asset source that the builder reads and that a person edits; this script is
how the first version was drawn. Run it again only to start over:

    python3 tools/assets/make_art.py assets
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from glyphs5x8 import G  # noqa: E402


def blank16():
    return [[0] * 16 for _ in range(16)]


def scaled(rows):
    """A 5 x 8 design as 16 x 16 pixels: each cell 3 wide and 2 tall, one free column right."""
    px = blank16()
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c == '#':
                for dy in range(2):
                    for dx in range(3):
                        px[y * 2 + dy][x * 3 + dx] = 1
    return px


def triangle(px, x0, x1, y0, y1, right=True, filled=True):
    """A triangle pointing right (or left) with its base at x0 (x1) from row y0 to row y1."""
    mid = (y0 + y1) / 2
    half = (y1 - y0) / 2
    for y in range(y0, y1 + 1):
        reach = (1 - abs(y - mid) / half) * (x1 - x0) if half else 0
        for x in range(x0, x1 + 1):
            d = x - x0 if right else x1 - x
            inside = d <= reach + 0.01
            edge = d >= reach - 1.5 or (x == (x0 if right else x1)) or y in (y0, y1)
            if inside and (filled or edge):
                px[y][x] = 1


def bar(px, x0, x1, y0, y1):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = 1


def icon(kind):
    px = blank16()
    if kind == 'start':          # f1: back to the round's start  |<<
        bar(px, 1, 2, 3, 12)
        triangle(px, 3, 8, 3, 12, right=False)
        triangle(px, 9, 14, 3, 12, right=False)
    elif kind == 'rewind':       # f2: fast rewind  <<
        triangle(px, 1, 7, 3, 12, right=False)
        triangle(px, 8, 14, 3, 12, right=False)
    elif kind == 'reverse':      # f3: reverse play  <
        triangle(px, 3, 12, 2, 13, right=False)
    elif kind == 'slow_reverse':  # f4: slow reverse, an open triangle
        triangle(px, 3, 12, 2, 13, right=False, filled=False)
    elif kind == 'still':        # f5: still  ||
        bar(px, 3, 6, 2, 13)
        bar(px, 9, 12, 2, 13)
    elif kind == 'slow_play':    # f6: slow play, an open triangle
        triangle(px, 3, 12, 2, 13, filled=False)
    elif kind == 'play':         # f7: play  >
        triangle(px, 3, 12, 2, 13)
    elif kind == 'forward':      # f8: fast forward  >>
        triangle(px, 1, 7, 3, 12)
        triangle(px, 8, 14, 3, 12)
    elif kind == 'jump':         # f9: jump to the memorised slot  >|
        triangle(px, 2, 10, 3, 12)
        bar(px, 11, 13, 3, 12)
    elif kind == 'memorise':     # f10: memorise, a mark
        for y in range(16):
            for x in range(16):
                if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 30:
                    px[y][x] = 1
        for y in range(6, 10):
            for x in range(6, 10):
                px[y][x] = 0
    return px


def from_art(lines):
    assert len(lines) == 16 and all(len(l) == 16 for l in lines), lines
    return [[1 if c == '#' else 0 for c in l] for l in lines]


KAN = from_art([  # 貫 (8Eh), with 目 the unit kan-me
    "................",
    "..############..",
    "..##...##...##..",
    "################",
    "..##...##...##..",
    "..############..",
    "................",
    "...##########...",
    "...##......##...",
    "...##########...",
    "...##......##...",
    "...##########...",
    "...##......##...",
    "...##########...",
    "...##.....##....",
    "..##.......##...",
])

ME = from_art([  # 目 (8Fh)
    "................",
    "...##########...",
    "...##......##...",
    "...##......##...",
    "...##......##...",
    "...##########...",
    "...##......##...",
    "...##......##...",
    "...##......##...",
    "...##########...",
    "...##......##...",
    "...##......##...",
    "...##......##...",
    "...##########...",
    "................",
    "................",
])

CURSOR = [[1 if x < 15 else 0 for x in range(16)] for y in range(16)]  # 7Fh: the block cursor

BULLET = blank16()  # 8Dh: a bullet
for y in range(16):
    for x in range(16):
        if abs(x - 7) + abs(y - 7) <= 4:
            BULLET[y][x] = 1

ICONS = ['start', 'rewind', 'reverse', 'slow_reverse', 'still', 'slow_play', 'play', 'forward', 'jump',
         'memorise']


def glyph(code):
    if code == 0x7F:
        return CURSOR
    if 0x83 <= code <= 0x8C:
        return icon(ICONS[code - 0x83])
    if code == 0x8D:
        return BULLET
    if code == 0x8E:
        return KAN
    if code == 0x8F:
        return ME
    return scaled(G[chr(code)])


def write_font(path):
    names = {0x5C: 'yen sign', 0x7F: 'block cursor', 0x80: 'backslash', 0x81: 'left arrow',
             0x82: 'right arrow', 0x8D: 'bullet', 0x8E: 'kan', 0x8F: 'me'}
    for i, k in enumerate(ICONS):
        names[0x83 + i] = 'replay key f%d: %s' % (i + 1, k.replace('_', ' '))
    with open(path, 'w') as f:
        f.write("# The game font: 111 glyphs of 16 x 16 dots for the characters 21h to 8Fh, shown\n"
                "# double width. '#' is a dot, '.' none. Edit a glyph in place and rebuild.\n")
        for code in range(0x21, 0x90):
            label = names.get(code, chr(code) if code < 0x7F else '')
            f.write("\nglyph %02X %s\n" % (code, label))
            for row in glyph(code):
                f.write(''.join('#' if v else '.' for v in row) + "\n")


def disc(cx, cy, r):
    return lambda x, y: (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 < r * r


def body(main, light, dark, rim, core=None, ring=None, shine=15):
    """A ball of radius 16 lit from the upper left: an outline, three tones and a shine; an
    optional ring and core mark the players."""
    rows = []
    lx, ly, lz = -0.5, -0.6, 0.62
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / norm, ly / norm, lz / norm
    for y in range(32):
        row = ''
        for x in range(32):
            dx, dy = (x + 0.5 - 16) / 16, (y + 0.5 - 16) / 16
            r2 = dx * dx + dy * dy
            if r2 >= 1:
                row += '.'
                continue
            d = math.sqrt(r2) * 16
            lit = dx * lx + dy * ly + math.sqrt(1 - r2) * lz
            c = light if lit > 0.8 else main if lit > 0.2 else dark
            if lit > 0.97:
                c = shine
            if ring is not None and 6.5 < d < 9:
                c = ring
            if core is not None and d < 4:
                c = core
            if d > 14.6:
                c = rim
            row += '%x' % c
        rows.append(row)
    return rows


def ball(main, light, dark, rim, spot):
    rows = body(main, light, dark, rim)
    out = []
    spots = [(16, 16, 4.2), (7, 20, 3), (24, 9, 3), (23, 25, 3), (10, 7, 2.5)]
    for y, row in enumerate(rows):
        r = list(row)
        for x in range(32):
            if r[x] != '.' and r[x] != '%x' % rim and any(
                    (x + 0.5 - sx) ** 2 + (y + 0.5 - sy) ** 2 < rr * rr for sx, sy, rr in spots):
                r[x] = '%x' % spot
        out.append(''.join(r))
    return out


def write_sprites(path, title, sprites):
    with open(path, 'w') as f:
        f.write("# %s\n# Three 32 x 32 sprites in body order: right player, left player, ball.\n"
                "# '.' lies outside the mask; a hexadecimal digit is the colour index of a pixel\n"
                "# inside it (0 draws opaque black).\n" % title)
        for name, rows in sprites:
            f.write("\nsprite %s\n" % name)
            for row in rows:
                f.write(row + "\n")


def main(assets):
    os.makedirs(os.path.join(assets, 'font'), exist_ok=True)
    os.makedirs(os.path.join(assets, 'sprites'), exist_ok=True)
    write_font(os.path.join(assets, 'font', 'game_font.txt'))
    # Colour: the right player red (9, 12, 2), the left player blue (11, 14, 3), the ball yellow.
    write_sprites(os.path.join(assets, 'sprites', 'color.txt'), 'Sprites for graph_mode color.', [
        ('right_player', body(9, 12, 2, 0, core=15, ring=2)),
        ('left_player', body(11, 14, 3, 0, core=15, ring=3)),
        ('ball', ball(13, 15, 10, 0, 4)),
    ])
    # Mono and note: grey levels equal to the index; the bodies differ in pattern, not only tone.
    write_sprites(os.path.join(assets, 'sprites', 'mono.txt'), 'Sprites for graph_mode mono and note.', [
        ('right_player', body(12, 14, 8, 0, core=0, ring=0)),
        ('left_player', body(5, 8, 3, 15, core=15, ring=15)),
        ('ball', ball(15, 15, 10, 0, 0)),
    ])


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'assets')
