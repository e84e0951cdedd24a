#!/usr/bin/env python3
"""Draws the sprites over a field picture at the field's four corners, in both goal zones and on
both goal lines, for a person to check the picture's geometry against the match display:

    python3 tools/assets/check_geometry.py assets field_ge0.png out.png [color|mono]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from pngio import read_palette_text, read_png, write_png  # noqa: E402


def read_sprites(path):
    sprites, rows = [], None
    for line in open(path):
        line = line.rstrip('\n')
        if line.startswith('sprite'):
            rows = []
            sprites.append(rows)
        elif rows is not None and len(line) == 32:
            rows.append(line)
    return sprites


def draw(px, sprite, world_x, world_y):
    left, top = world_x // 4 + 304, world_y // 4 + 216   # the match display's rule
    for y, row in enumerate(sprite):
        for x, c in enumerate(row):
            if c != '.':
                px[top + y][left + x] = int(c, 16)


def main(assets, picture, out, kind='color'):
    px = read_png(os.path.join(assets, 'pictures', picture))
    right, left, ball = read_sprites(os.path.join(assets, 'sprites', kind + '.txt'))
    for wx, wy in ((-1200, -600), (1200, -600), (-1200, 600), (1200, 600)):   # the corners
        draw(px, right if wx > 0 else left, wx, wy)
    for wx in (-1200, -1080, -960):   # left goal: at the wall, inside, on the goal line
        draw(px, ball, wx, -240 if wx == -960 else 0)
    for wx in (1200, 1080, 960):
        draw(px, ball, wx, 240 if wx == 960 else 0)
    draw(px, ball, 0, 0)
    levels = read_palette_text(os.path.join(assets, 'palette.txt'))
    if kind == 'mono':
        levels = [(i, i, i) for i in range(16)]
    write_png(out, px, levels)


if __name__ == '__main__':
    main(*sys.argv[1:])
