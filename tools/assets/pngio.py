"""Minimal 16-colour indexed PNG reading and writing (zlib only), for the asset scripts."""
import struct
import zlib


def read_palette_text(path):
    levels = []
    for line in open(path):
        line = line.split('#', 1)[0].split()
        if line:
            levels.append(tuple(int(v) for v in line[1:4]))
    assert len(levels) == 16
    return levels


def write_png(path, pixels, levels, width=640, height=400):
    """pixels: a list of rows of colour indices 0-15; levels: 16 (r, g, b) 4-bit triples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for x in range(0, width, 2):
            raw.append((row[x] & 15) << 4 | (row[x + 1] & 15))

    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    plte = b''.join(bytes((r * 17, g * 17, b * 17)) for r, g, b in levels)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 4, 3, 0, 0, 0))
    png += chunk(b'PLTE', plte)
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    open(path, 'wb').write(png)


def read_png(path):
    """Reads an 8-bit or 4-bit palette PNG without interlace (as write_png makes them)."""
    data = open(path, 'rb').read()
    pos = 8
    idat = b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            width, height, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 1] if x >= 1 else 0
            b = prev[x]
            c = prev[x - 1] if x >= 1 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if depth == 8:
            rows.append(list(line[:width]))
        else:
            rows.append([(line[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(width)])
    return rows
