#!/usr/bin/env python3
"""Writes the image the texture loader ships with the game: a 16x16 blue parking sign with a white "P".
Usage: make_badge.py OUTPUT.png
"""
import struct
import sys
import zlib

GLYPH = [
    "................",
    "................",
    "....XXXXXXX.....",
    "....XXXXXXXX....",
    "....XX....XXX...",
    "....XX.....XX...",
    "....XX.....XX...",
    "....XX....XXX...",
    "....XXXXXXXX....",
    "....XXXXXXX.....",
    "....XX..........",
    "....XX..........",
    "....XX..........",
    "....XX..........",
    "................",
    "................",
]


def pixel(x, y):
    if GLYPH[y][x] == "X":
        return (255, 255, 255, 255)
    corner = (x in (0, 15)) and (y in (0, 15))
    return (0, 0, 0, 0) if corner else (20, 90, 200, 255)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    raw = b"".join(b"\x00" + bytes(c for x in range(16) for c in pixel(x, y)) for y in range(16))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
