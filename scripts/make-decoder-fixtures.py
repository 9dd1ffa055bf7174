#!/usr/bin/env python3
"""Writes the decoder's hostile and unusual test pictures into tests/fixtures/photos/.

Each is made from rocket.jpg (public domain) or from nothing, with the standard
library alone, so the files can be made again byte for byte:

  rocket_cut_closed.jpg  rocket.jpg cut in the middle of its scan, with the
                         end-of-image marker put back: the end check passes,
                         the scan is short.
  header_8000x8000.jpg   rocket.jpg's tables with a frame header that claims
                         8000 x 8000 pixels and a few bytes of scan: 634 bytes.
  gradient_16bit.png     64 x 48, RGB with 16 bits a channel: red rises to the
                         right, green downwards, blue is the low byte's pattern.

Large pictures (the long panorama, 16-bit PNGs near the pixel bound, the
100-megapixel photo) are made by the tests and benchmarks themselves, in
temporary folders.
"""

import pathlib
import struct
import zlib

PHOTOS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "photos"


def jpeg_segments(data):
    """(marker, whole segment bytes) up to and including the start of scan, then the scan data."""
    assert data[:2] == b"\xff\xd8"
    pos, segments = 2, []
    while True:
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        segments.append((marker, data[pos:pos + 2 + length]))
        pos += 2 + length
        if marker == 0xDA:
            return segments, data[pos:]


def cut_and_closed(rocket):
    half = rocket[: len(rocket) // 2]
    return half + b"\xff\xd9"


def claiming_8000x8000(rocket, total=634):
    segments, scan = jpeg_segments(rocket)
    out = bytearray(b"\xff\xd8")
    for marker, segment in segments:
        if 0xE0 <= marker <= 0xEF or marker == 0xFE:
            continue  # no application data or comments
        if marker == 0xC0:
            segment = segment[:5] + struct.pack(">HH", 8000, 8000) + segment[9:]
        out += segment
    room = total - len(out) - 2
    out += scan[:room].rstrip(b"\xff") + b"\xff\xd9"
    return bytes(out)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def gradient_16bit(width=64, height=48):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            red = x * 65535 // (width - 1)
            green = y * 65535 // (height - 1)
            blue = ((x * 7 + y * 13) & 0xFF) | 0x8000
            rows += struct.pack(">HHH", red, green, blue)
    header = struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))


def main():
    rocket = (PHOTOS / "rocket.jpg").read_bytes()
    outputs = {
        "rocket_cut_closed.jpg": cut_and_closed(rocket),
        "header_8000x8000.jpg": claiming_8000x8000(rocket),
        "gradient_16bit.png": gradient_16bit(),
    }
    for name, data in outputs.items():
        (PHOTOS / name).write_bytes(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
