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

  quadrants_o<N>.png     for each EXIF orientation N from 1 to 8: a picture
                         that, turned as its eXIf chunk says, shows four
                         quadrants, red top left, green top right, blue
                         bottom left and white bottom right, in 8 x 6 pixels.

  cmyk_quadrants.jpg     the upright quadrants in CMYK, as Photoshop stores
                         them (inverted inks, an Adobe marker), written by
                         Pillow (Debian's python3-pil).

  quadrants_o6.webp      the quadrants stored turned, lossless, with an EXIF
                         chunk of orientation 6 (Pillow).
  quadrants_first.webp   an animation of two frames, lossless: the upright
                         quadrants, then black. A still shows the first.

  quadrants_first.gif    an interlaced animation of two frames, the upright
                         quadrants then black (Pillow).
  no_palette.gif         4 x 2 pixels of indexes into a colour table that the
                         file does not have: Pillow's file with its global
                         table taken out.

  quadrants_565.bmp, quadrants_555.bmp, quadrants_os2.bmp,
  quadrants_111110.bmp, quadrants_rle8.bmp
                         the upright quadrants as bitmaps: 16 bits with 5-6-5
                         masks, 16 bits 5-5-5 without masks, an OS/2 header
                         with a palette of three-byte entries, 32 bits with
                         11-11-10 masks, and RLE8 runs (the last of these
                         skips the bottom right pixel with a jump).

  quadrants.heic, quadrants.avif
                         the upright quadrants encoded by heif-enc (Debian's
                         libheif-examples) at quality 95, in HEVC and in AV1.
                         heif-enc writes no rotation of its own, so these
                         show the colours, not a transformation.
  quadrants_irot90.heic, quadrants_imir0.heic, quadrants_imir1.heic
                         the quadrants stored so that the transformation
                         property added to the primary item shows them
                         upright: turned a quarter clockwise with an irot of
                         90 degrees (anticlockwise), upside down with an imir
                         of mode 0 (top and bottom exchanged) and mirrored with
                         one of mode 1 (left and right exchanged), the modes as
                         the amended standard, libheif and phones read them.
                         heif-enc encodes the stored picture; the property is
                         put into the boxes afterwards.

  ../profiles/chelsea.icc, ../profiles/rocket.icc
                         the ICC profiles embedded in chelsea.png (its iCCP
                         chunk) and rocket.jpg (its APP2 pieces), as seeds for
                         the colour conversion's fuzzer.

Large pictures (the long panorama, 16-bit PNGs near the pixel bound, the
100-megapixel photo) are made by the tests and benchmarks themselves, in
temporary folders.
"""

import pathlib
import struct
import zlib

FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures"
PHOTOS = FIXTURES / "photos"
PROFILES = FIXTURES / "profiles"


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


def png_profile(png):
    """The profile of a PNG's iCCP chunk: a name, a zero, the method, the deflated profile."""
    pos = 8
    while pos < len(png):
        length = struct.unpack(">I", png[pos:pos + 4])[0]
        if png[pos + 4:pos + 8] == b"iCCP":
            body = png[pos + 8:pos + 8 + length]
            return zlib.decompress(body[body.index(b"\0") + 2:])
        pos += 12 + length
    raise ValueError("no iCCP chunk")


def jpeg_profile(jpeg):
    """The profile of a JPEG's ICC_PROFILE APP2 segments, its pieces in order."""
    segments, _ = jpeg_segments(jpeg)
    pieces = {}
    for marker, segment in segments:
        if marker == 0xE2 and segment[4:16] == b"ICC_PROFILE\0":
            pieces[segment[16]] = segment[18:]
    return b"".join(pieces[number] for number in sorted(pieces))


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


# The upright picture of the orientation fixtures: 8 x 6 pixels in quadrants.
QUADRANT_WIDTH, QUADRANT_HEIGHT = 8, 6
QUADRANT_COLOURS = ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255))


def upright_quadrants():
    """Rows of (r, g, b) tuples."""
    w, h = QUADRANT_WIDTH, QUADRANT_HEIGHT
    return [[QUADRANT_COLOURS[(y >= h // 2) * 2 + (x >= w // 2)] for x in range(w)] for y in range(h)]


def stored_for(orientation, rows):
    """The stored rows that the orientation tag turns into `rows`: the inverse
    of what the tag asks a viewer to do."""
    def mirrored(r):
        return [list(reversed(row)) for row in r]

    def flipped(r):
        return list(reversed(r))

    def transposed(r):
        return [list(column) for column in zip(*r)]

    inverse = {
        1: lambda r: r,
        2: mirrored,
        3: lambda r: mirrored(flipped(r)),
        4: flipped,
        5: transposed,
        6: lambda r: flipped(transposed(r)),  # shown turned a quarter clockwise
        7: lambda r: mirrored(flipped(transposed(r))),
        8: lambda r: mirrored(transposed(r)),
    }
    return inverse[orientation](rows)


def exif_orientation(orientation, big_endian):
    """A TIFF structure with one directory entry: the orientation."""
    order = ">" if big_endian else "<"
    head = (b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8)
    entry = struct.pack(order + "HHIHH", 0x0112, 3, 1, orientation, 0)
    return head + struct.pack(order + "H", 1) + entry + struct.pack(order + "I", 0)


def quadrants_png(orientation):
    rows = stored_for(orientation, upright_quadrants())
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    # Odd orientations in big-endian order, even ones little-endian: both are read.
    exif = exif_orientation(orientation, orientation % 2 == 1)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"eXIf", exif) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def cmyk_quadrants_jpeg():
    from io import BytesIO

    from PIL import Image

    rows = upright_quadrants()
    image = Image.new("RGB", (QUADRANT_WIDTH, QUADRANT_HEIGHT))
    image.putdata([pixel for row in rows for pixel in row])
    out = BytesIO()
    image.convert("CMYK").save(out, "JPEG", quality=95, subsampling=0)
    return out.getvalue()


def pillow_image(rows):
    from PIL import Image

    image = Image.new("RGB", (len(rows[0]), len(rows)))
    image.putdata([pixel for row in rows for pixel in row])
    return image


def encoded_with_pillow(image, kind, **options):
    from io import BytesIO

    out = BytesIO()
    image.save(out, kind, **options)
    return out.getvalue()


def quadrants_webp(orientation):
    from PIL import Image

    image = pillow_image(stored_for(orientation, upright_quadrants()))
    exif = Image.Exif()
    exif[0x0112] = orientation
    return encoded_with_pillow(image, "WEBP", lossless=True, exif=exif.tobytes())


def animation_webp():
    from PIL import Image

    first = pillow_image(upright_quadrants())
    black = Image.new("RGB", first.size)
    return encoded_with_pillow(first, "WEBP", lossless=True, save_all=True, append_images=[black], duration=100)


def animation_gif():
    from PIL import Image

    first = pillow_image(upright_quadrants())
    black = Image.new("RGB", first.size)
    return encoded_with_pillow(first, "GIF", save_all=True, append_images=[black], duration=100, interlace=True)


def no_palette_gif():
    from PIL import Image

    image = Image.new("P", (4, 2))
    image.putpalette([200, 10, 10, 10, 200, 10] + [0] * (254 * 3))
    image.putdata([0, 1, 0, 1, 1, 0, 1, 0])
    data = encoded_with_pillow(image, "GIF")
    flags = data[10]
    assert flags & 0x80, "Pillow wrote no global colour table"
    table = 3 * 2 ** ((flags & 7) + 1)
    return data[:10] + bytes([flags & 0x70]) + data[11:13] + data[13 + table:]


def bmp_file(info, extra, rows_bottom_up):
    pixels = b"".join(rows_bottom_up)
    offset = 14 + len(info) + len(extra)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + extra + pixels


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def masked_bmp(bits, masks, header_size):
    """Quadrants at 16 or 32 bits through `masks` (red, green, blue), or 5-5-5
    with no masks when `masks` is None."""
    w, h = QUADRANT_WIDTH, QUADRANT_HEIGHT
    red, green, blue = masks or (0x7C00, 0x03E0, 0x001F)

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return (value * top + 127) // 255 << shift

    def pixel(rgb):
        value = channel(rgb[0], red) | channel(rgb[1], green) | channel(rgb[2], blue)
        return struct.pack("<H" if bits == 16 else "<I", value)

    rows = [padded(b"".join(pixel(p) for p in row)) for row in reversed(upright_quadrants())]
    compression = 0 if masks is None else 3
    info = struct.pack("<IiiHHIIiiII", header_size, w, h, 1, bits, compression, 0, 2835, 2835, 0, 0)
    mask_bytes = b"" if masks is None else struct.pack("<III", red, green, blue)
    if header_size == 40:
        return bmp_file(info, mask_bytes, rows)
    # A version 3 header holds the masks (and an alpha mask of 0) itself.
    return bmp_file(info + mask_bytes + struct.pack("<I", 0) + b"\0" * (header_size - 56), b"", rows)


def palette_index_rows():
    colours = list(QUADRANT_COLOURS)
    return [[colours.index(p) for p in row] for row in upright_quadrants()]


def os2_bmp():
    w, h = QUADRANT_WIDTH, QUADRANT_HEIGHT
    info = struct.pack("<IHHHH", 12, w, h, 1, 8)
    palette = b"".join(bytes((b, g, r)) for r, g, b in QUADRANT_COLOURS) + b"\0\0\0" * 252
    rows = [padded(bytes(row)) for row in reversed(palette_index_rows())]
    return bmp_file(info, palette, rows)


def rle8_bmp():
    """RLE8 runs of the quadrants' indexes. Two pixels are skipped: the last of
    the bottom row (its line ends early) and the fourth of the row above (a
    jump over it)."""
    w, h = QUADRANT_WIDTH, QUADRANT_HEIGHT

    def runs(row, start, stop):
        out, x = bytearray(), start
        while x < stop:
            run = 1
            while x + run < stop and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        return out

    data = bytearray()
    for y, row in enumerate(reversed(palette_index_rows())):
        if y == 0:
            data += runs(row, 0, w - 1)
        elif y == 1:
            data += runs(row, 0, 3) + b"\0\2\1\0" + runs(row, 4, w)
        else:
            data += runs(row, 0, w)
        data += b"\0\0" if y < h - 1 else b"\0\1"
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(data), 2835, 2835, 4, 4)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in QUADRANT_COLOURS)
    return bmp_file(info, palette, [bytes(data)])


def heif_encoded(avif, png=None):
    import subprocess
    import tempfile

    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "quadrants.png"
        target = pathlib.Path(folder) / ("quadrants.avif" if avif else "quadrants.heic")
        source.write_bytes(png or quadrants_png(1))
        subprocess.run(["heif-enc", "-q", "95"] + (["-A"] if avif else []) + [str(source), "-o", str(target)],
                       check=True, capture_output=True)
        return target.read_bytes()


def plain_png(rows):
    """An 8-bit RGB PNG of `rows`, with no chunk but the picture's."""
    data = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(data, 9)) + png_chunk(b"IEND", b""))


def boxes(data, start=0, end=None):
    """(type, offset, size, header size) of each ISOBMFF box in data[start:end]."""
    end = len(data) if end is None else end
    found = []
    while start < end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        assert size >= 8, "no 64-bit or open-ended boxes here"
        found.append((kind, start, size))
        start += size
    return found


def child(data, parent_offset, header, kind):
    size = struct.unpack(">I", data[parent_offset:parent_offset + 4])[0]
    for found in boxes(data, parent_offset + header, parent_offset + size):
        if found[0] == kind:
            return found
    raise ValueError(f"no {kind} box")


def with_transformation(heif, prop):
    """The HEIF file with the property box `prop` (irot, imir) added to its
    item properties and associated, as essential, with the primary item. The
    boxes that hold it grow, and the item locations of the data after the
    meta box move by as much."""
    data = bytearray(heif)
    meta_at = next(offset for kind, offset, _ in boxes(data) if kind == b"meta")
    primary = struct.unpack(">H", data[child(data, meta_at, 12, b"pitm")[1] + 12:][:2])[0]
    iprp = child(data, meta_at, 12, b"iprp")
    ipco = child(data, iprp[1], 8, b"ipco")
    ipma = child(data, iprp[1], 8, b"ipma")
    index = len(boxes(data, ipco[1] + 8, ipco[1] + ipco[2])) + 1
    version, flags = data[ipma[1] + 8], int.from_bytes(data[ipma[1] + 9:ipma[1] + 12], "big")
    assert version == 0 and not flags & 1, "item IDs of 16 bits, property indexes of 7"
    # The primary item's entry in the associations: its count goes up by one,
    # the new association (essential, this index) follows its others.
    at = ipma[1] + 16
    for _ in range(struct.unpack(">I", data[ipma[1] + 12:ipma[1] + 16])[0]):
        item, count = struct.unpack(">HB", data[at:at + 3])
        if item == primary:
            data[at + 2] = count + 1
            data[at + 3 + count:at + 3 + count] = bytes((0x80 | index,))
            break
        at += 3 + count
    else:
        raise ValueError("the primary item has no associations")
    data[ipco[1] + ipco[2]:ipco[1] + ipco[2]] = prop
    grown = len(prop) + 1
    # The sizes of every box around the two that grew.
    for offset, by in ((meta_at, grown), (iprp[1], grown), (ipco[1], len(prop)), (ipma[1] + len(prop), 1)):
        struct.pack_into(">I", data, offset, struct.unpack(">I", data[offset:offset + 4])[0] + by)
    # The iloc box comes before iprp, so it has not moved.
    iloc = child(data, meta_at, 12, b"iloc")[1]
    version = data[iloc + 8]
    sizes = data[iloc + 12], data[iloc + 13]
    offset_size, length_size, base_size = sizes[0] >> 4, sizes[0] & 15, sizes[1] >> 4
    index_size = sizes[1] & 15 if version else 0
    id_size = 4 if version == 2 else 2
    at = iloc + 14
    count = int.from_bytes(data[at:at + (4 if version == 2 else 2)], "big")
    at += 4 if version == 2 else 2
    for _ in range(count):
        at += id_size
        method = 0
        if version:
            method = int.from_bytes(data[at:at + 2], "big") & 15
            at += 2
        at += 2  # the data reference index
        in_file = method == 0
        if base_size:
            if in_file:
                value = int.from_bytes(data[at:at + base_size], "big") + grown
                data[at:at + base_size] = value.to_bytes(base_size, "big")
            at += base_size
        extents = int.from_bytes(data[at:at + 2], "big")
        at += 2
        for _ in range(extents):
            at += index_size
            if in_file and not base_size and offset_size:
                value = int.from_bytes(data[at:at + offset_size], "big") + grown
                data[at:at + offset_size] = value.to_bytes(offset_size, "big")
            at += offset_size + length_size
    return bytes(data)


def transformed_heic(orientation, prop_type, prop_value):
    """The quadrants stored as the EXIF `orientation` would store them, with the
    one-byte property that shows them upright."""
    stored = plain_png(stored_for(orientation, upright_quadrants()))
    prop = struct.pack(">I4sB", 9, prop_type, prop_value)
    return with_transformation(heif_encoded(avif=False, png=stored), prop)


def main():
    rocket = (PHOTOS / "rocket.jpg").read_bytes()
    outputs = {
        "rocket_cut_closed.jpg": cut_and_closed(rocket),
        "header_8000x8000.jpg": claiming_8000x8000(rocket),
        "gradient_16bit.png": gradient_16bit(),
    }
    outputs["cmyk_quadrants.jpg"] = cmyk_quadrants_jpeg()
    outputs["quadrants_o6.webp"] = quadrants_webp(6)
    outputs["quadrants_first.webp"] = animation_webp()
    outputs["quadrants_first.gif"] = animation_gif()
    outputs["no_palette.gif"] = no_palette_gif()
    outputs["quadrants_565.bmp"] = masked_bmp(16, (0xF800, 0x07E0, 0x001F), 40)
    outputs["quadrants_555.bmp"] = masked_bmp(16, None, 40)
    outputs["quadrants_111110.bmp"] = masked_bmp(32, (0xFFE00000, 0x001FFC00, 0x000003FF), 56)
    outputs["quadrants_os2.bmp"] = os2_bmp()
    outputs["quadrants_rle8.bmp"] = rle8_bmp()
    outputs["quadrants.heic"] = heif_encoded(avif=False)
    outputs["quadrants.avif"] = heif_encoded(avif=True)
    # Shown turned a quarter anticlockwise, as EXIF's 8 is; flipped as its 4; mirrored as its 2.
    outputs["quadrants_irot90.heic"] = transformed_heic(8, b"irot", 1)
    outputs["quadrants_imir0.heic"] = transformed_heic(4, b"imir", 0)
    outputs["quadrants_imir1.heic"] = transformed_heic(2, b"imir", 1)
    for orientation in range(1, 9):
        outputs[f"quadrants_o{orientation}.png"] = quadrants_png(orientation)
    profiles = {
        "chelsea.icc": png_profile((PHOTOS / "chelsea.png").read_bytes()),
        "rocket.icc": jpeg_profile(rocket),
    }
    PROFILES.mkdir(exist_ok=True)
    for folder, files in ((PHOTOS, outputs), (PROFILES, profiles)):
        for name, data in files.items():
            (folder / name).write_bytes(data)
            print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
