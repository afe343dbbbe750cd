#!/usr/bin/env python3
"""Draws kestrel_desktop.ico: a rounded tile with a white K, 32-bit images at 16 to 256 pixels."""
import struct, sys, zlib

SIZES = (16, 32, 48, 64, 128, 256)
BRAND_START = (0x3B, 0x82, 0xF6)  # the splash tile's brand gradient, top left to bottom right
BRAND_END = (0x06, 0xB6, 0xD4)


def coverage(size, sx, sy):
    """Share of the pixel inside the tile and inside the letter, by 4x4 supersampling."""
    tile = letter = 0
    radius = 0.28
    for i in range(4):
        for j in range(4):
            x = (sx + (i + 0.5) / 4) / size
            y = (sy + (j + 0.5) / 4) / size
            cx, cy = min(max(x, radius), 1 - radius), min(max(y, radius), 1 - radius)
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2:
                tile += 1
                stem = 0.30 <= x <= 0.43 and 0.22 <= y <= 0.78
                # the two arms meet the stem at mid-height
                d_up = abs((x - 0.43) - (0.50 - y) * 0.85)
                d_down = abs((x - 0.43) - (y - 0.50) * 0.85)
                upper = 0.22 <= y <= 0.52 and d_up <= 0.075
                lower = 0.48 <= y <= 0.78 and d_down <= 0.075
                if stem or upper or lower:
                    letter += 1
    return tile / 16, letter / 16


def pixels(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            tile, letter = coverage(size, x, y)
            if tile == 0:
                row.append((0, 0, 0, 0))
                continue
            share = letter / tile
            t = (x + y + 1) / (2 * size)
            tile_colour = [s + (e - s) * t for s, e in zip(BRAND_START, BRAND_END)]
            r, g, b = (round(c + (255 - c) * share) for c in tile_colour)
            row.append((r, g, b, round(255 * tile)))
        rows.append(row)
    return rows


def dib(size, rows):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + body + bytes(mask_row * size)


def png(size, rows):
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main(path):
    images = [(s, png(s, pixels(s)) if s == 256 else dib(s, pixels(s))) for s in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'kestrel_desktop.ico')
