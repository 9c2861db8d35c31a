#!/usr/bin/env python3
"""Makes the toolbar button images: the sorted list of image identifiers and the normal and
greyed strips of 16 x 16 images in that order (PNG, straight alpha).

Usage: make_toolbar_images.py TABLE ICON_DIR OUT_DIR

TABLE lists identifier, icon, glyph text and glyph colour a line (toolbar_icons.txt). An icon
is taken from ICON_DIR (the icon theme's 16x16 folder) when that file exists and reads as an
8-bit RGB(A) PNG; otherwise the glyph is drawn with the little font below, so the strips are
complete even without the icon theme. An icon written BASE+BADGE is the icon BASE with BADGE
shrunk to half size over its bottom-right quarter (a folder of pictures: the folder with a
small picture); the glyph stands for both when either is missing.
"""
import os
import struct
import sys
import zlib

SIZE = 16

# A 3 x 5 font: each character five rows of three bits (4 = left column).
FONT = {
    'A': (2, 5, 7, 5, 5), 'B': (6, 5, 6, 5, 6), 'C': (3, 4, 4, 4, 3), 'D': (6, 5, 5, 5, 6),
    'E': (7, 4, 6, 4, 7), 'F': (7, 4, 6, 4, 4), 'G': (3, 4, 5, 5, 3), 'H': (5, 5, 7, 5, 5),
    'I': (7, 2, 2, 2, 7), 'J': (1, 1, 1, 5, 2), 'K': (5, 5, 6, 5, 5), 'L': (4, 4, 4, 4, 7),
    'M': (5, 7, 7, 5, 5), 'N': (6, 5, 5, 5, 5), 'O': (2, 5, 5, 5, 2), 'P': (6, 5, 6, 4, 4),
    'Q': (2, 5, 5, 6, 3), 'R': (6, 5, 6, 5, 5), 'S': (3, 4, 2, 1, 6), 'T': (7, 2, 2, 2, 2),
    'U': (5, 5, 5, 5, 7), 'V': (5, 5, 5, 5, 2), 'W': (5, 5, 7, 7, 5), 'X': (5, 5, 2, 5, 5),
    'Y': (5, 5, 2, 2, 2), 'Z': (7, 1, 2, 4, 7),
    'a': (0, 3, 5, 5, 3), 'b': (4, 6, 5, 5, 6),
    '0': (2, 5, 5, 5, 2), '1': (2, 6, 2, 2, 7), '2': (6, 1, 2, 4, 7), '3': (6, 1, 2, 1, 6),
    '4': (5, 5, 7, 1, 1), '5': (7, 4, 6, 1, 6), '6': (3, 4, 6, 5, 2), '7': (7, 1, 2, 2, 2),
    '8': (2, 5, 2, 5, 2), '9': (2, 5, 3, 1, 6),
    '?': (6, 1, 2, 0, 2), '<': (1, 2, 4, 2, 1), '>': (4, 2, 1, 2, 4), '#': (5, 7, 5, 7, 5),
    '{': (3, 2, 6, 2, 3), '}': (6, 2, 3, 2, 6), '@': (2, 5, 7, 4, 3), '+': (0, 2, 7, 2, 0),
    '-': (0, 0, 7, 0, 0), '=': (0, 7, 0, 7, 0), '*': (5, 2, 7, 2, 5), '.': (0, 0, 0, 0, 2),
    '_': (0, 0, 0, 0, 7), ' ': (0, 0, 0, 0, 0), '^': (2, 5, 0, 0, 0), '~': (0, 3, 6, 0, 0), '&': (2, 5, 2, 5, 3),
}


def read_png(path):
    """The pixels of an 8-bit non-interlaced RGB or RGBA PNG as rows of (r, g, b, a); None
    when the file is anything else."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    pos, idat, head = 8, b'', None
    while pos + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            head = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
        pos += 12 + length
    if not head:
        return None
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or interlace or colour not in (2, 6):
        return None
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) + ((line[x * bpp + 3],) if bpp == 4 else (255,))
                     for x in range(width)])
        prev = line
    if width != SIZE or height != SIZE:
        return None
    return rows


def shrunk(rows):
    """The image at half size: each 2 x 2 block averaged, colours weighted by their alpha."""
    half = SIZE // 2
    out = []
    for y in range(half):
        line = []
        for x in range(half):
            block = [rows[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)]
            alpha = sum(p[3] for p in block)
            if alpha == 0:
                line.append((0, 0, 0, 0))
                continue
            line.append(tuple(sum(p[c] * p[3] for p in block) // alpha for c in range(3)) +
                        (alpha // 4,))
        out.append(line)
    return out


def with_badge(rows, badge):
    """The image with the badge, shrunk to half size, laid over its bottom-right quarter."""
    out = [list(row) for row in rows]
    half = SIZE // 2
    for y, line in enumerate(shrunk(badge)):
        for x, (r, g, b, a) in enumerate(line):
            dr, dg, db, da = out[half + y][half + x]
            # Straight-alpha "over".
            oa = a + da * (255 - a) // 255
            if oa == 0:
                continue
            mix = [(s * a + d * da * (255 - a) // 255) // oa for s, d in ((r, dr), (g, dg), (b, db))]
            out[half + y][half + x] = (mix[0], mix[1], mix[2], oa)
    return out


def read_icon(icon_dir, icon):
    """The icon named in the table (BASE or BASE+BADGE); None when a part is missing."""
    if icon == '-':
        return None
    layers = []
    for name in icon.split('+'):
        path = os.path.join(icon_dir, name + '.png')
        rows = read_png(path) if os.path.exists(path) else None
        if rows is None:
            return None
        layers.append(rows)
    rows = layers[0]
    for badge in layers[1:]:
        rows = with_badge(rows, badge)
    return rows


def draw_glyph(text, colour):
    """A light rounded tile with the text in the colour: one or two characters at twice the
    font's size, three at its size."""
    text = text[:3]
    r, g, b = int(colour[0:2], 16), int(colour[2:4], 16), int(colour[4:6], 16)
    rows = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    edge = ((r + 510) // 3, (g + 510) // 3, (b + 510) // 3, 255)
    for y in range(1, SIZE - 1):
        for x in range(1, SIZE - 1):
            corner = (x in (1, SIZE - 2)) and (y in (1, SIZE - 2))
            if corner:
                continue
            border = x in (1, SIZE - 2) or y in (1, SIZE - 2)
            rows[y][x] = edge if border else (255, 255, 255, 230)
    scale = 2 if len(text) <= 2 else 1
    width = len(text) * 3 * scale + (len(text) - 1) * scale
    left, top = (SIZE - width) // 2, (SIZE - 5 * scale) // 2
    for n, ch in enumerate(text):
        bits = FONT.get(ch, FONT['?'])
        x0 = left + n * 4 * scale
        for fy, row in enumerate(bits):
            for fx in range(3):
                if row & (4 >> fx):
                    for dy in range(scale):
                        for dx in range(scale):
                            rows[top + fy * scale + dy][x0 + fx * scale + dx] = (r, g, b, 255)
    return rows


def greyed(rows):
    """The disabled look: grey from the luminance, lightened, partly transparent."""
    out = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            lum = (r * 299 + g * 587 + b * 114) // 1000
            v = 128 + lum // 2
            line.append((v, v, v, a * 3 // 5))
        out.append(line)
    return out


def write_png(path, images):
    width = SIZE * len(images)
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for img in images:
            for px in img[y]:
                raw.extend(px)
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))
    data = (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))
    write_if_changed(path, data)


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, 'rb') as f:
            if f.read() == data:
                os.utime(path)
                return
    with open(path, 'wb') as f:
        f.write(data)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    table, icon_dir, out_dir = sys.argv[1:]
    entries = {}
    with open(table, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            parts = line.split('\t')
            if len(parts) != 4:
                sys.exit(f'{table}:{n}: four tab-separated fields expected')
            ident = int(parts[0])
            if ident in entries:
                sys.exit(f'{table}:{n}: {ident} listed twice')
            entries[ident] = parts[1:]
    ids = sorted(entries)
    normal = []
    for ident in ids:
        icon, text, colour = entries[ident]
        normal.append(read_icon(icon_dir, icon) or draw_glyph(text, colour))
    write_png(os.path.join(out_dir, 'BITMAP', 'NORMALTOOLBARIMAGES.png'), normal)
    write_png(os.path.join(out_dir, 'BITMAP', 'GRAYEDTOOLBARIMAGES.png'), [greyed(i) for i in normal])
    write_if_changed(os.path.join(out_dir, 'TOOLBARIMAGECOMMANDS', 'TOOLBARIMAGECOMMANDS.bin'),
                     b''.join(struct.pack('<I', i) for i in ids))


if __name__ == '__main__':
    main()
