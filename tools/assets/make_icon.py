#!/usr/bin/env python3
"""Writes the desktop icon of KORVEL II as an RGBA PNG of one size from its text art.

usage: make_icon.py ART PALETTE SIZE OUT.png

ART holds one character a pixel (a hex digit for a colour of the palette, "." for a clear pixel)
after its comment lines; SIZE must be a whole multiple of the art's size, and each art pixel
becomes a square of SIZE / art size pixels, so the icon keeps the PC-9801's hard pixels.
"""
import struct
import sys
import zlib

from pngio import read_palette_text


def read_art(path):
    rows = [line.rstrip('\n') for line in open(path) if not line.startswith('#') and line.strip()]
    width = len(rows[0])
    if len(rows) != width or any(len(r) != width for r in rows):
        sys.exit(f'{path}: the art must be square, one character a pixel')
    for r in rows:
        for c in r:
            if c != '.' and c not in '0123456789abcdef':
                sys.exit(f'{path}: "{c}" is neither a hex digit nor "."')
    return rows


def write_rgba(path, pixels, size):
    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for rgba in row:
            raw += bytes(rgba)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as out:
        out.write(png)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    art = read_art(sys.argv[1])
    levels = read_palette_text(sys.argv[2])
    size = int(sys.argv[3])
    if size % len(art) != 0:
        sys.exit(f'{size} is no whole multiple of the art size {len(art)}')
    scale = size // len(art)
    pixels = []
    for row in art:
        line = []
        for c in row:
            if c == '.':
                line += [(0, 0, 0, 0)] * scale
            else:
                r, g, b = levels[int(c, 16)]
                line += [(r * 17, g * 17, b * 17, 255)] * scale
        pixels += [line] * scale
    write_rgba(sys.argv[4], pixels, size)


if __name__ == '__main__':
    main()
