#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid files of every
kind each reader accepts, made here from the formats themselves (PNG through
zlib, the field file and the binary records through struct), so that they
do not come from the code they test. Run from anywhere; it rewrites
fuzz/corpus/<target>/seed_*."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# --- PNG -----------------------------------------------------------------
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
         (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def packed_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    bits = "".join(format(s, "0%db" % depth) for s in samples)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def png(width, height, depth, color_type, interlaced=False, extra=b""):
    channels = CHANNELS[color_type]
    top = (1 << depth) - 1
    if color_type == 3:
        top = 2

    def pixel(x, y):
        return [(x * 7 + y * 3 + c * 5) % (top + 1) for c in range(channels)]

    raw = b""
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        for y in range(y0, height, dy):
            if not xs:
                continue
            samples = [s for x in xs for s in pixel(x, y)]
            raw += b"\x00" + packed_row(samples, depth)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type,
                                      0, 0, 1 if interlaced else 0))
    if color_type == 3:
        out += chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
    out += extra
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


PNGS = {
    "gray1": png(5, 3, 1, 0),
    "gray2": png(5, 3, 2, 0),
    "gray4": png(5, 3, 4, 0, interlaced=True),
    "gray8": png(3, 2, 8, 0),
    "gray16": png(3, 2, 16, 0),
    "rgb8": png(3, 2, 8, 2),
    "rgb8_interlaced": png(9, 9, 8, 2, interlaced=True),
    "rgb16": png(2, 2, 16, 2),
    "gray_alpha8": png(3, 2, 8, 4),
    "gray_alpha16": png(2, 2, 16, 4),
    "rgba8": png(3, 2, 8, 6, extra=chunk(b"tEXt", b"Comment\x00seed")),
    "rgba16": png(2, 1, 16, 6),
    "palette": png(3, 2, 8, 3),
    "one_pixel": png(1, 1, 8, 2),
}

# --- field file, vector and matrix records ----------------------------------


def doubles(values):
    return b"".join(struct.pack("<d", v) for v in values)


def field_file(x_res, y_res, values, tail=b""):
    return struct.pack("<ii", x_res, y_res) + doubles(values) + tail


def vector_record(values):
    return struct.pack("<i", len(values)) + doubles(values)


def matrix_record(rows, cols, values):
    return struct.pack("<ii", rows, cols) + doubles(values)


FIELDS = {
    "2x2": field_file(2, 2, [0.0, 0.25, -1.5, 1e30]),
    "3x1_trailing": field_file(3, 1, [0.1, 0.2, 0.3], tail=b"tail"),
    "empty": field_file(0, 0, []),
    "0x5": field_file(0, 5, []),
    "1x1_nan": field_file(1, 1, [float("nan")]),
}
VECTORS = {
    "three": vector_record([1.0, -2.5, 0.1]),
    "empty": vector_record([]),
    "tiny_values": vector_record([1e-45, 3.5e38, float("inf")]),
}
MATRICES = {
    "2x3": matrix_record(2, 3, [1, 2, 3, 4, 5, 6]),
    "0x4": matrix_record(0, 4, []),
    "1x1": matrix_record(1, 1, [0.1]),
}


def choices(seekable, kinds):
    """The target's two leading bytes: bit 0 seekable, then one bit a read
    (1 for a matrix)."""
    bits = 1 if seekable else 0
    for i, kind in enumerate(kinds):
        if kind == "m":
            bits |= 1 << (i + 1)
    return struct.pack("<H", bits)


mixed = (vector_record([1, 2]) + matrix_record(2, 2, [1, 2, 3, 4]) +
         matrix_record(2, 2, [5, 6, 7, 8]) + vector_record([]) +
         matrix_record(1, 3, [9, 10, 11]))
STREAMS = {
    "mixed_file": choices(True, "vmmvm") + mixed,
    "mixed_pipe": choices(False, "vmmvm") + mixed,
    "vectors_pipe": choices(False, "vvv") + vector_record([3]) * 3,
    "same_shape_matrices": choices(True, "mmm") + matrix_record(2, 2, [0, 0, 0, 1]) * 3,
}

CORPORA = {
    "fuzz_COLOR_FIELD_2D_readPNG": PNGS,
    "fuzz_FIELD_2D_readPNG": PNGS,
    "fuzz_FIELD_2D_read": FIELDS,
    "fuzz_VECTOR_read": VECTORS,
    "fuzz_MATRIX_read": MATRICES,
    "fuzz_records_stream": STREAMS,
}

for target, seeds in CORPORA.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, "seed_" + name), "wb") as f:
            f.write(data)
