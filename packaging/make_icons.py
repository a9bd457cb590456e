#!/usr/bin/env python3
"""Draws the application icon (a rounded indigo square with a white "T") as PNG files of the
sizes the desktop uses. Run it again after changing the drawing; the PNGs are committed."""
import os
import struct
import zlib

SIZES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}


def coverage(x, y, size):
    """How much of pixel (x, y) the drawing covers, 0..1, by 4x4 supersampling."""
    inside_square = inside_letter = 0
    radius = size * 0.22
    for sy in range(4):
        for sx in range(4):
            px = (x + (sx + 0.5) / 4) / size
            py = (y + (sy + 0.5) / 4) / size
            r = radius / size
            cx = min(max(px, r), 1 - r)
            cy = min(max(py, r), 1 - r)
            if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                inside_square += 1
                bar = 0.24 <= px <= 0.76 and 0.24 <= py <= 0.38
                stem = 0.43 <= px <= 0.57 and 0.24 <= py <= 0.78
                if bar or stem:
                    inside_letter += 1
    return inside_square / 16, inside_letter / 16


def pixel(x, y, size):
    square, letter = coverage(x, y, size)
    t = y / size
    top, bottom = (99, 102, 241), (67, 56, 202)
    base = [round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
    if square == 0:
        return (0, 0, 0, 0)
    mix = letter / square
    rgb = [round(base[i] * (1 - mix) + 255 * mix) for i in range(3)]
    return (*rgb, round(255 * square))


def png(size):
    rows = b"".join(b"\x00" + bytes(c for x in range(size) for c in pixel(x, y, size)) for y in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    for name, size in SIZES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(size))
