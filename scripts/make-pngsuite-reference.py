#!/usr/bin/env python3
"""Writes tests/fixtures/pngsuite/expected.txt: what each PngSuite file holds.

The reference decoder is pypng (Debian's python3-png), a plain reading of the
PNG standard with no code in common with the app's: each file is expanded to
8-bit RGBA (palettes, low bit depths, tRNS applied; 16-bit samples rounded to
the nearest of 256 levels; sBIT not applied) and stored as its size and the
CRC-32 of the R, G, B, A bytes, row after row. Files pypng refuses are listed
as refused. Run it again only when the suite changes.
"""

import pathlib
import zlib

import png

SUITE = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "pngsuite"


def describe(path):
    try:
        reader = png.Reader(filename=str(path))
        reader.preamble()
        reader.sbit = None  # the stored numbers, not rescaled to the significant bits
        width, height, rows, _ = reader.asRGBA8()
        pixels = b"".join(bytes(row) for row in rows)
        return f"{width} {height} {zlib.crc32(pixels):08x}"
    except (png.FormatError, png.ChunkError):
        return "refused"


def main():
    lines = [f"{path.name} {describe(path)}" for path in sorted(SUITE.glob("*.png"))]
    (SUITE / "expected.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
