#!/usr/bin/env python3
"""Writes the image decoder's fuzz corpus: small PNGs and JPEGs made here, no outside files.

Each name ends in WxH, the size the image decodes to, which the unit tests check. The PNGs cover every
colour type, bit depths 1 to 16, all five row filters and Adam7 interlacing; the JPEGs are baseline,
grey and colour, with and without 4:2:0 subsampling, with Huffman tables of our own. Where jpegtran is
installed (Debian's libjpeg-turbo-progs) our own baseline JPEGs are also rewritten, losslessly, as
progressive ones and with restart markers.
Files named refused-* are inputs that once reached undefined behaviour in the decoder library; the
unit tests check that each is refused.
Usage: make_corpus.py OUTPUT_DIR
"""
import math
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path


# ---- PNG --------------------------------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp, choose):
    out = bytearray()
    prev = bytes(len(rows[0])) if rows else b""
    for y, row in enumerate(rows):
        f = choose(y)
        out.append(f)
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            out.append((v - pred) & 0xFF)
        prev = row
    return bytes(out)


def pack_row(samples, depth):
    """Samples (already per channel) into bytes at `depth` bits each."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, colour, depth, pixel, interlace=False, palette=None):
    """pixel(x, y) gives a tuple of channel samples for the colour type at the bit depth."""
    ch = CHANNELS[colour]
    bpp = max(1, ch * depth // 8)
    choose = lambda y: y % 5

    def rows_of(xs, ys):
        return [pack_row([s for x in xs for s in pixel(x, y)], depth) for y in ys]

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs, ys = list(range(x0, width, dx)), list(range(y0, height, dy))
            if xs and ys:
                raw += filter_rows(rows_of(xs, ys), bpp, choose)
    else:
        raw = filter_rows(rows_of(range(width), range(height)), bpp, choose)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlace else 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    return out + chunk(b"IEND", b"")


# ---- JPEG -------------------------------------------------------------------------------------------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]

# Our own Huffman tables: every symbol gets a code of one length, so code = position (canonical order).
DC_SYMBOLS = list(range(12))
AC_SYMBOLS = [0x00, 0xF0] + [(run << 4) | size for run in range(16) for size in range(1, 11)]
DC_LEN, AC_LEN = 4, 8


class Bits:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


def category(v):
    return 0 if v == 0 else abs(v).bit_length()


def amplitude(v, size):
    return v if v >= 0 else v + (1 << size) - 1


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                for x in range(8):
                    s += block[y * 8 + x] * math.cos((2 * x + 1) * u * math.pi / 16) * math.cos((2 * y + 1) * v * math.pi / 16)
            cu = 1 / math.sqrt(2) if u == 0 else 1
            cv = 1 / math.sqrt(2) if v == 0 else 1
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def encode_block(bits, block, quant, last_dc):
    coeffs = fdct([p - 128 for p in block])
    q = [int(round(coeffs[ZIGZAG[i]] / quant[i])) for i in range(64)]
    diff = q[0] - last_dc
    size = category(diff)
    bits.put(DC_SYMBOLS.index(size), DC_LEN)
    if size:
        bits.put(amplitude(diff, size), size)
    run = 0
    for i in range(1, 64):
        if q[i] == 0:
            run += 1
            continue
        while run > 15:
            bits.put(AC_SYMBOLS.index(0xF0), AC_LEN)
            run -= 16
        size = min(category(q[i]), 10)
        value = max(-1023, min(1023, q[i]))
        bits.put(AC_SYMBOLS.index((run << 4) | size), AC_LEN)
        bits.put(amplitude(value, size), size)
        run = 0
    if run:
        bits.put(AC_SYMBOLS.index(0x00), AC_LEN)
    return q[0]


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def dht(table_class, table_id, symbols, length):
    counts = [0] * 16
    counts[length - 1] = len(symbols)
    return segment(0xC4, bytes([(table_class << 4) | table_id]) + bytes(counts) + bytes(symbols))


def jpeg(width, height, rgb, grey=False, subsample=False, quality_step=4):
    """rgb(x, y) gives (r, g, b) in 0..255."""
    quant = [min(255, quality_step + i // 4) for i in range(64)]  # zigzag order

    def ycc(x, y):
        r, g, b = rgb(min(x, width - 1), min(y, height - 1))
        yy = 0.299 * r + 0.587 * g + 0.114 * b
        return (yy, 128 - 0.168736 * r - 0.331264 * g + 0.5 * b, 128 + 0.5 * r - 0.418688 * g - 0.081312 * b)

    comps = 1 if grey else 3
    hs = 2 if (subsample and not grey) else 1
    mcu = 8 * hs
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + bytes(quant))
    sof = struct.pack(">BHHB", 8, height, width, comps)
    for c in range(comps):
        sampling = (hs << 4 | hs) if c == 0 else 0x11
        sof += bytes([c + 1, sampling, 0])
    out += segment(0xC0, sof)
    out += dht(0, 0, DC_SYMBOLS, DC_LEN) + dht(1, 0, AC_SYMBOLS, AC_LEN)
    sos = bytes([comps]) + b"".join(bytes([c + 1, 0x00]) for c in range(comps)) + b"\x00\x3f\x00"
    out += segment(0xDA, sos)
    bits = Bits()
    dc = [0] * comps
    for my in range(0, height, mcu):
        for mx in range(0, width, mcu):
            for by in range(hs):
                for bx in range(hs):
                    block = [ycc(mx + bx * 8 + i % 8, my + by * 8 + i // 8)[0] for i in range(64)]
                    dc[0] = encode_block(bits, block, quant, dc[0])
            for c in range(1, comps):
                block = []
                for i in range(64):
                    x0, y0 = mx + (i % 8) * hs, my + (i // 8) * hs
                    block.append(sum(ycc(x0 + dx, y0 + dy)[c] for dx in range(hs) for dy in range(hs)) / (hs * hs))
                dc[c] = encode_block(bits, block, quant, dc[c])
    return out + bits.flush() + b"\xff\xd9"


def scan_ends_inside_a_block():
    """An 8x8 grey JPEG whose scan data runs out in the middle of its only block. The DC code and the
    first AC code plus their value bits take exactly the 32 bits there are; the next AC code is then
    looked up among the zeros stb_image reads after the end marker, where "0" (one bit) plus 7 value
    bits is a valid code: it takes 8 bits it does not have, its bit count goes to -8, and its next
    refill shifts by 32."""
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + b"\x01" * 64)
    out += segment(0xC0, struct.pack(">BHHB", 8, 8, 8, 1) + bytes([1, 0x11, 0]))
    out += dht(0, 0, [0x0F], 1)           # DC: "0" -> 15 value bits
    out += segment(0xC4, bytes([0x10, 2] + [0] * 15 + [0x07, 0x0F]))  # AC: "0" -> 7 bits, "1" -> 15 bits
    out += segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    out += bytes([0x00, 0x01, 0x80, 0x01])  # DC "0" + 15 bits, AC "1" + 15 bits: 32 bits, no more
    return out + b"\xff\xd9"


def jpegtran(data, *args):
    """`data` rewritten by jpegtran with `args`, or None where jpegtran is not installed."""
    if not shutil.which("jpegtran"):
        return None
    return subprocess.run(["jpegtran", *args], input=data, stdout=subprocess.PIPE, check=True).stdout


# ---- the corpus -------------------------------------------------------------------------------------

def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    grad = lambda x, y: (x * 37 % 256, y * 53 % 256, (x + y) * 19 % 256)
    wave = lambda x, y: (int(127 + 127 * math.sin(x / 5)), int(127 + 127 * math.cos(y / 4)), x * y % 256)
    files = {
        "png-rgba-8bit-7x5.png": png(7, 5, 6, 8, lambda x, y: grad(x, y) + ((x * y * 11) % 256,)),
        "png-rgb-8bit-16x9.png": png(16, 9, 2, 8, grad),
        "png-grey-8bit-9x9.png": png(9, 9, 0, 8, lambda x, y: ((x * 29 + y * 7) % 256,)),
        "png-grey-1bit-13x3.png": png(13, 3, 0, 1, lambda x, y: ((x + y) % 2,)),
        "png-grey-4bit-5x6.png": png(5, 6, 0, 4, lambda x, y: ((x * 3 + y) % 16,)),
        "png-greyalpha-8bit-4x4.png": png(4, 4, 4, 8, lambda x, y: (x * 60, y * 60)),
        "png-rgb-16bit-3x7.png": png(3, 7, 2, 16, lambda x, y: (x * 20000, y * 9000, 65535 - x * y * 999)),
        "png-palette-2bit-10x4.png": png(10, 4, 3, 2, lambda x, y: ((x + y) % 4,),
                                         palette=[(255, 0, 0), (0, 255, 0), (0, 0, 255), (250, 250, 0)]),
        "png-rgba-interlaced-11x10.png": png(11, 10, 6, 8, lambda x, y: grad(x, y) + (200,), interlace=True),
        "png-rgb-1x1.png": png(1, 1, 2, 8, lambda x, y: (10, 20, 30)),
        "jpeg-grey-8x8.jpg": jpeg(8, 8, lambda x, y: (x * 32, x * 32, x * 32), grey=True),
        "jpeg-colour-19x11.jpg": jpeg(19, 11, grad),
        "jpeg-colour-420-24x17.jpg": jpeg(24, 17, grad, subsample=True),
        "jpeg-colour-420-5x3.jpg": jpeg(5, 3, lambda x, y: (250, 10 * x, 40 * y), subsample=True, quality_step=1),
        "jpeg-colour-420-64x48.jpg": jpeg(64, 48, wave, subsample=True),
        "refused-jpeg-scan-ends-inside-a-block.jpg": scan_ends_inside_a_block(),
    }
    derived = {
        "jpeg-progressive-420-64x48.jpg": ("jpeg-colour-420-64x48.jpg", "-progressive"),
        "jpeg-progressive-restart-64x48.jpg": ("jpeg-colour-420-64x48.jpg", "-progressive", "-restart", "1"),
        "jpeg-restart-420-64x48.jpg": ("jpeg-colour-420-64x48.jpg", "-restart", "3B"),
        "jpeg-progressive-colour-19x11.jpg": ("jpeg-colour-19x11.jpg", "-progressive"),
        "jpeg-progressive-grey-8x8.jpg": ("jpeg-grey-8x8.jpg", "-progressive"),
    }
    for name, (source, *args) in derived.items():
        data = jpegtran(files[source], *args)
        if data is None:
            print(f"make_corpus.py: no jpegtran, so no {name}", file=sys.stderr)
        else:
            files[name] = data
    for name, data in files.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
