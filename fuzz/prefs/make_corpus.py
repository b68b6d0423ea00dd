#!/usr/bin/env python3
"""Writes the preference loader's fuzz seed corpus, made here from nothing outside.

Whole files (valid, and damaged in the usual ways) and bare bodies, which the fuzz target
also seals with a header and a correct checksum so that mutations reach the line parser.
Usage: make_corpus.py OUTPUT_DIR
"""
import sys
import zlib
from pathlib import Path


def escape(key: bytes) -> bytes:
    out = bytearray()
    for b in key:
        if 0x21 <= b <= 0x7E and b != ord("%"):
            out.append(b)
        else:
            out += b"%%%02X" % b
    return bytes(out)


def body(values: dict) -> bytes:
    return b"".join(escape(k) + b" " + str(v).encode() + b"\n" for k, v in sorted(values.items()))


def encode(values: dict, version: int = 1) -> bytes:
    text = b"kerbloom-prefs %d\n" % version + body(values)
    return text + b"end %d %08x\n" % (len(values), zlib.crc32(text) & 0xFFFFFFFF)


GAME = {b"level": 12, b"clear": 13, b"coins": 54250, b"car": 3, b"gadi1": 2, b"gadi3": 2,
        b"Respawn": 4, b"CurrentIndex": 1, b"Sound": 2, b"Music": 3, b"leveloff": 0, b"caroff": 50}
ODD = {b"": 1, b" ": 2, b"100%": 3, b"new\nline": 4, b"a\x00b": 5, b"\xc3\xbc": 6, b"end 0 00000000": 7}
EXTREMES = {b"min": -2147483648, b"max": 2147483647, b"zero": 0, b"neg": -1}


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    game = encode(GAME)
    flipped = bytearray(game)
    flipped[len(flipped) // 2] ^= 0x10
    files = {
        "file-empty-store": encode({}),
        "file-game": game,
        "file-odd-keys": encode(ODD),
        "file-extremes": encode(EXTREMES),
        "file-truncated": game[: len(game) * 2 // 3],
        "file-flipped-byte": bytes(flipped),
        "file-newer-version": encode(GAME, version=2),
        "body-game": body(GAME),
        "body-odd-keys": body(ODD),
        "body-extremes": body(EXTREMES),
        "body-out-of-order": b"b 1\na 2\n",
        "body-non-canonical": b"%41 007\nb -0\nc +1\n",
    }
    for name, data in files.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
