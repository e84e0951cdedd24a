#!/usr/bin/env python3
"""Draws the first versions of the pictures under assets/pictures/ as 16-colour indexed PNG.

The PNG files are the asset sources the builder reads; edit them with any paint program that
keeps indexed colour (indices 0-15 of assets/palette.txt), or change this script and run it:

    python3 tools/assets/make_pictures.py assets

The field geometry follows the match display: a body's centre at world (x, y) is the pixel
(x / 4 + 320, y / 4 + 232), the bodies cover columns 4-635 and rows 66-397, and the goal zones
(centres beyond x = +-960 with |y| <= 240) are columns 20-80 and 560-620, rows 172-292.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from glyphs5x8 import G  # noqa: E402
from pngio import read_palette_text, write_png  # noqa: E402

W, H = 640, 400

# The playing area the sprites cover and the goal zones, in pixels (inclusive).
FIELD = (4, 66, 635, 397)
GOAL_ROWS = (172, 292)
LEFT_GOAL_X = (4, 80)     # the goal line of the left goal at column 80 (x = -960)
RIGHT_GOAL_X = (560, 635)  # and of the right goal at column 560 (x = +960)
CENTRE = (320, 232)


class Canvas:
    def __init__(self, colour=0):
        self.px = [[colour] * W for _ in range(H)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(H - 1, y1) + 1):
            row = self.px[y]
            for x in range(max(0, x0), min(W - 1, x1) + 1):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.rect(x0, y0, x1, y0 + t - 1, c)
        self.rect(x0, y1 - t + 1, x1, y1, c)
        self.rect(x0, y0, x0 + t - 1, y1, c)
        self.rect(x1 - t + 1, y0, x1, y1, c)

    def bevel(self, x0, y0, x1, y1, light, dark, fill=None):
        if fill is not None:
            self.rect(x0, y0, x1, y1, fill)
        self.rect(x0, y0, x1, y0 + 1, light)
        self.rect(x0, y0, x0 + 1, y1, light)
        self.rect(x0, y1 - 1, x1, y1, dark)
        self.rect(x1 - 1, y0, x1, y1, dark)

    def ring(self, cx, cy, r, t, c, clip=None):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - t <= d < r and 0 <= x < W and 0 <= y < H and (clip is None or clip(x, y)):
                    self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        self.ring(cx, cy, r, r + 1, c)

    def pattern(self, x0, y0, x1, y1, fn):
        for y in range(y0, y1 + 1):
            row = self.px[y]
            for x in range(x0, x1 + 1):
                v = fn(x, y)
                if v is not None:
                    row[x] = v

    def text(self, x, y, s, c, sx, sy, shadow=None, outline=None):
        """Text in the 5 x 8 design grid, each cell sx by sy pixels, 6 cells a character."""
        def cells():
            for i, ch in enumerate(s):
                if ch == ' ':
                    continue
                for gy, row in enumerate(G[ch]):
                    for gx, v in enumerate(row):
                        if v == '#':
                            yield x + (i * 6 + gx) * sx, y + gy * sy
        if outline is not None:
            for cx, cy in cells():
                self.rect(cx - 2, cy - 2, cx + sx + 1, cy + sy + 1, outline)
        if shadow is not None:
            for cx, cy in cells():
                self.rect(cx + 3, cy + 3, cx + sx + 2, cy + sy + 2, shadow)
        for cx, cy in cells():
            self.rect(cx, cy, cx + sx - 1, cy + sy - 1, c)


def text_width(s, sx):
    return (len(s) * 6 - 1) * sx


# ---- fields --------------------------------------------------------------------------------

def dither(a, b):
    return lambda x, y: a if (x + y) % 2 == 0 else b


RANKS = {
    # surface colours, line colour, wall colour
    'e': dict(base=5, alt=6, line=7, wall=7, shade=4),
    'n': dict(base=10, alt=8, line=15, wall=15, shade=4),
    'h': dict(base=1, alt=0, line=11, wall=14, shade=3),
}


def surface(cv, rank, variant):
    r = RANKS[rank]
    x0, y0, x1, y1 = FIELD
    base, alt = r['base'], r['alt']
    mix = dither(base, alt)
    if variant == 0:    # wide stripes across the field
        cv.pattern(x0, y0, x1, y1, lambda x, y: base if ((x - 320) // 40) % 2 == 0 else alt)
    elif variant == 1:  # bands along the field
        cv.pattern(x0, y0, x1, y1, lambda x, y: base if ((y - 232 + 1000) // 24) % 2 == 0 else mix(x, y))
    elif variant == 2:  # a board of squares
        cv.pattern(x0, y0, x1, y1,
                   lambda x, y: base if (((x - 320) // 48) + ((y - 232 + 960) // 48)) % 2 == 0 else alt)
    else:               # tiles with joints, the last stage of the rank
        cv.pattern(x0, y0, x1, y1,
                   lambda x, y: alt if (x - 320) % 32 in (0, 1) or (y - 232) % 32 in (0, 1) else
                   (mix(x, y) if (((x - 320) // 32) + ((y - 232 + 960) // 32)) % 2 else base))


def field(rank, variant):
    r = RANKS[rank]
    cv = Canvas(0)
    # Rows 0-47 carry the names and the clock, rows 48-65 the score marks: left black.
    surface(cv, rank, variant)
    x0, y0, x1, y1 = FIELD
    line, wall = r['line'], r['wall']
    # The walls: just outside the area the bodies cover.
    cv.rect(0, 64, W - 1, 65, wall)
    cv.rect(0, 398, W - 1, 399, wall)
    cv.rect(0, 64, 3, 399, wall)
    cv.rect(636, 64, 639, 399, wall)
    cv.rect(2, 64, 3, 399, r['shade'])
    cv.rect(636, 64, 637, 399, r['shade'])
    # Centre line and circle.
    cv.rect(319, y0, 320, y1, line)
    cv.ring(CENTRE[0], CENTRE[1], 56, 2, line)
    cv.disc(CENTRE[0], CENTRE[1], 4, line)
    # The goal zones: the left player's goal in its blue, the right player's in its red. The
    # zone marks where the ball's centre scores; its goal line is the inner edge.
    gy0, gy1 = GOAL_ROWS
    for (gx0, gx1), fill, edge, inner in ((LEFT_GOAL_X, 3, 11, LEFT_GOAL_X[1] - 1),
                                          (RIGHT_GOAL_X, 2, 9, RIGHT_GOAL_X[0])):
        cv.pattern(gx0, gy0, gx1, gy1, lambda x, y, f=fill: f if (x + y) % 4 else 0)
        cv.rect(gx0, gy0, gx1, gy0 + 1, edge)
        cv.rect(gx0, gy1 - 1, gx1, gy1, edge)
        cv.rect(inner, gy0, inner + 1, gy1, edge)
    # Arcs in front of the goals, 40 pixels out from the goal lines.
    cv.ring(80, 232, 100, 2, line, clip=lambda x, y: x > 82)
    cv.ring(560, 232, 100, 2, line, clip=lambda x, y: x < 558)
    # A mark of the stage group in the top-left corner of the text rows is left to the text.
    return cv


# ---- title ---------------------------------------------------------------------------------

def title():
    # Only entries 1 (red), 2 (grey that lights late in the fade) and 8 (grey) are lit.
    cv = Canvas(0)
    # A field in perspective below the name, in the late grey.
    horizon, bottom = 236, 399
    for i in range(-8, 9):
        x_top, x_bot = 320 + i * 22, 320 + i * 110
        for y in range(horizon, bottom + 1):
            t = (y - horizon) / (bottom - horizon)
            x = round(x_top + (x_bot - x_top) * t)
            cv.rect(x, y, x + 1, y, 2)
    y, k = horizon, 0
    while y <= bottom:
        cv.rect(0, int(y), W - 1, int(y), 2)
        k += 1
        y = horizon + 6 * k * k ** 0.9
    # Cover the band the menu is written on (text rows 17-23), so the menu stays readable.
    cv.rect(160, 254, 479, 383, 0)
    cv.frame(160, 254, 479, 383, 2)
    # The name: grey letters with a red shadow.
    name = 'KORVEL II'
    sx, sy = 11, 12
    x = (W - text_width(name, sx)) // 2
    cv.text(x, 40, name, 8, sx, sy, shadow=1)
    sub = 'the game of attraction and repulsion'
    cv.text((W - text_width(sub, 2)) // 2, 150, sub, 2, 2, 2)
    # A red ball under the name, trailing to the right.
    cv.disc(320, 200, 12, 1)
    for i, r in enumerate((9, 7, 5, 3)):
        cv.disc(350 + i * 26, 200, r, 2)
    return cv


# ---- selection screen ------------------------------------------------------------------------

def cell_box(c0, r0, c1, r1):
    """Pixel box around text columns c0..c1 and rows r0..r1 (1-based, inclusive)."""
    return (c0 - 1) * 8 - 4, (r0 - 1) * 16 - 4, c1 * 8 + 3, r1 * 16 + 3


def selection():
    cv = Canvas(1)
    cv.pattern(0, 0, W - 1, H - 1, lambda x, y: 3 if (x // 4 + y // 4) % 8 == 0 else None)
    for box in (cell_box(2, 2, 39, 8), cell_box(42, 2, 79, 8),       # the two status panels
                cell_box(2, 10, 25, 23), cell_box(30, 10, 73, 23),   # menu column, list window
                cell_box(78, 10, 79, 23)):                           # drive column
        x0, y0, x1, y1 = box
        cv.bevel(x0 - 2, y0 - 2, x1 + 2, y1 + 2, 8, 0, fill=0)
        cv.frame(x0, y0, x1, y1, 4)
    # The side colours above the status panels.
    cv.rect(8, 6, 311, 9, 11)
    cv.rect(328, 6, 631, 9, 9)
    cv.text(8, 378, 'KORVEL II', 8, 2, 2)
    return cv


# ---- best players ----------------------------------------------------------------------------

def best_players():
    cv = Canvas(0)
    # A band behind every record row (text rows 5, 7, ... 23) and behind the heading (row 3).
    for i in range(10):
        y = (2 * i + 4) * 16
        cv.pattern(8, y - 2, 631, y + 17, (lambda x, yy: 1) if i % 2 == 0 else dither(1, 0))
        cv.rect(8, y + 18, 631, y + 18, 4)
    cv.rect(8, 30, 631, 49, 3)
    cv.frame(4, 26, 635, 371, 10, 1)
    cv.frame(6, 28, 633, 369, 13, 1)
    # A cup at the bottom right, below the frame: the title fills the whole top row (38 to 40
    # double-width characters), so nothing of the picture may stand behind it.
    cx, cy = 600, 375
    cv.pattern(cx - 18, cy, cx + 18, cy + 16, lambda x, y: 13 if abs(x - cx) <= 18 - ((y - cy) // 3) else None)
    cv.pattern(cx - 12, cy + 2, cx - 8, cy + 10, lambda x, y: 15)
    cv.rect(cx - 3, cy + 16, cx + 3, cy + 20, 10)
    cv.rect(cx - 10, cy + 21, cx + 10, cy + 23, 10)
    cv.ring(cx - 18, cy + 6, 6, 2, 13, clip=lambda x, y: x < cx - 16)
    cv.ring(cx + 18, cy + 6, 6, 2, 13, clip=lambda x, y: x > cx + 16)
    # A laurel along the bottom, up to the cup: leaves on a stem.
    cv.rect(24, 386, 562, 386, 5)
    for i in range(36):
        x = 30 + i * 15
        cv.disc(x, 382 if i % 2 else 390, 4, 6 if i % 2 else 5)
    return cv


def main(assets):
    levels = read_palette_text(os.path.join(assets, 'palette.txt'))
    out = os.path.join(assets, 'pictures')
    os.makedirs(out, exist_ok=True)
    title_levels = [(0, 0, 0)] * 16
    title_levels[1], title_levels[2], title_levels[8] = (15, 0, 0), (9, 9, 9), (15, 15, 15)
    write_png(os.path.join(out, 'title.png'), title().px, title_levels)
    write_png(os.path.join(out, 'selection.png'), selection().px, levels)
    write_png(os.path.join(out, 'best_players.png'), best_players().px, levels)
    for rank in 'enh':
        for v in range(4):
            write_png(os.path.join(out, 'field_g%s%d.png' % (rank, v)), field(rank, v).px, levels)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'assets')
