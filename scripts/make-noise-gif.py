#!/usr/bin/env python3
"""Makes assets/textures/noise.gif, the grain texture that the vintage filter
overlays on a picture.

The grain is seeded Gaussian noise around mid grey (so the overlay blend leaves
the average brightness where it was), lightly softened so that it reads as film
grain rather than single-pixel static, in 32 grey levels. The GIF is written by
the small LZW encoder below, so the script needs nothing beyond the Python
standard library and gives the same file on every run.

    scripts/make-noise-gif.py [output] [--raw file.pgm]

--raw also writes the same pixels as a binary PGM, to check a decoder against.
"""

import math
import os
import random
import struct
import sys

SIZE = 512
LEVELS = 32  # palette entries: grey 0..255 in equal steps
SIGMA = 0.11  # spread of the grain around 0.5, in 0..1 units
SEED = 20240611


def grain(size, seed):
    rng = random.Random(seed)
    white = [rng.gauss(0.0, 1.0) for _ in range(size * size)]
    # A small wrap-around blur (centre weight 4, edges 1) ties neighbouring
    # pixels together; the texture tiles without a seam.
    soft = [0.0] * (size * size)
    for y in range(size):
        up, down = ((y - 1) % size) * size, ((y + 1) % size) * size
        row = y * size
        for x in range(size):
            left, right = (x - 1) % size, (x + 1) % size
            soft[row + x] = (4 * white[row + x] + white[row + left] + white[row + right] +
                             white[up + x] + white[down + x])
    scale = SIGMA / math.sqrt(16 + 4)  # the blur's weights, squared and summed
    out = bytearray(size * size)
    for i, v in enumerate(soft):
        level = round((0.5 + v * scale) * (LEVELS - 1))
        out[i] = min(max(level, 0), LEVELS - 1)
    return out


def palette_value(index):
    return round(index * 255 / (LEVELS - 1))


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, code, width):
        self.acc |= code << self.bits
        self.bits += width
        while self.bits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.bits -= 8

    def flush(self):
        if self.bits:
            self.out.append(self.acc & 0xFF)
        self.acc = self.bits = 0
        return bytes(self.out)


def lzw(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    writer = BitWriter()

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    writer.write(clear, width)
    run = bytes([indices[0]])
    for value in indices[1:]:
        grown = run + bytes([value])
        if grown in table:
            run = grown
            continue
        writer.write(table[run], width)
        if next_code == 4096:
            # The table is full: start over, as the decoder will on the clear code.
            writer.write(clear, width)
            table, next_code, width = reset()
        else:
            table[grown] = next_code
            next_code += 1
            # The decoder adds its entries one code later than we do, so it
            # widens its codes once the entry after this one would not fit.
            if next_code > (1 << width) and width < 12:
                width += 1
        run = bytes([value])
    writer.write(table[run], width)
    writer.write(end, width)
    return writer.flush()


def gif(size, indices):
    bits = (LEVELS - 1).bit_length()  # palette of 2^bits entries
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", size, size, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for i in range(1 << bits):
        v = palette_value(min(i, LEVELS - 1))
        out += bytes([v, v, v])
    out += b","
    out += struct.pack("<HHHHB", 0, 0, size, size, 0)
    min_code_size = max(bits, 2)
    out.append(min_code_size)
    data = lzw(indices, min_code_size)
    for start in range(0, len(data), 255):
        block = data[start:start + 255]
        out.append(len(block))
        out += block
    out += b"\x00;"
    return bytes(out)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    output = os.path.join(here, "..", "assets", "textures", "noise.gif")
    raw = None
    args = list(argv)
    if "--raw" in args:
        at = args.index("--raw")
        raw = args[at + 1]
        del args[at:at + 2]
    if args:
        output = args[0]
    indices = grain(SIZE, SEED)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "wb") as f:
        f.write(gif(SIZE, indices))
    if raw:
        with open(raw, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (SIZE, SIZE))
            f.write(bytes(palette_value(i) for i in indices))


if __name__ == "__main__":
    main(sys.argv[1:])
