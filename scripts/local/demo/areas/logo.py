"""A small generated logo (PNG): a kestrel-blue disc with a white peak, made without any image library."""

import base64
import struct
import zlib

SIZE = 128


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _pixel(x, y):
    c = SIZE / 2
    inside = (x - c) ** 2 + (y - c) ** 2 <= (c - 2) ** 2
    if not inside:
        return (0, 0, 0, 0)
    # A peak: below the two slopes that meet at the top third, above the base line.
    peak = y > 0.3 * SIZE + abs(x - c) * 1.1 and y < 0.78 * SIZE
    if peak:
        return (255, 255, 255, 255)
    shade = int(40 + 60 * y / SIZE)
    return (14, 90 + shade // 2, 160 + shade // 2, 255)


def png_base64():
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw.extend(_pixel(x, y))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) \
        + _chunk(b"IEND", b"")
    return base64.b64encode(png).decode("ascii")
