#!/usr/bin/python3
"""Builds the fax decoder fixtures (run by hand; the output is committed).

Source bitmaps come from the generator below and are kept as PBM files (bit 1
black). Each is written as an uncompressed one-strip TIFF (MinIsWhite) and
coded by libtiff-tools `tiffcp` (-c g4, g3, g3:2d, g3:2d:fill; -f msb2lsb and
lsb2msb; some with -r for several strips) and by Pillow ("tiff_ccitt",
"tiff_raw_16", "group3", "group4"). Every raw strip is copied to a .bin file
with one manifest line:

    strip mode bit_order options width rows reference first_row inverted

where mode, bit order and options are those of the fax decoder, rows is the
strip's row count, first_row its first row in the reference and inverted 1
when the coded bits are the complement of the reference (Pillow's MinIsBlack
files). Each coded TIFF is checked first: `tiffcp -c none` must give back the
stored bits (except for Compression 32771, which libtiff's decoder misreads;
see below).

Needs libtiff-tools and python3-pil; run with Debian's /usr/bin/python3.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTHS = [1, 7, 8, 13, 33, 1728, 3000]


def row_bytes(width):
    return (width + 7) // 8


def pack(pixels, width):
    out = bytearray(row_bytes(width))
    for x, p in enumerate(pixels):
        if p:
            out[x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def source_rows(width):
    """Rows cycling through noise, alternating pixels, all black, rows
    starting black, long spans (above 2623 pixels when the width allows),
    single pixels and white."""
    rnd = random.Random(width)
    height = 12 if width < 1000 else 8
    rows = []
    for y in range(height):
        kind = y % 8
        if kind == 0:
            px = [rnd.getrandbits(1) for _ in range(width)]
        elif kind == 1:
            # Alternating pixels over all but the last eighth of the row:
            # libtiff's own decoder runs out of run slots on a row that
            # alternates throughout when the width is a multiple of 32.
            px = [(x + y) & 1 if x < width - width // 8 else 0 for x in range(width)]
        elif kind == 2:
            px = [1] * width
        elif kind == 3:
            px = [1 if x <= y * 3 else rnd.getrandbits(1) & (x % 5 == 0) for x in range(width)]
        elif kind == 4:
            px = [1 if width // 9 <= x < width - 3 else 0 for x in range(width)]
        elif kind == 5:
            px = [1 if x < width - 1 else 0 for x in range(width)]
        elif kind == 6:
            px = [1 if x == width - 1 or x == width // 2 else 0 for x in range(width)]
        else:
            px = [1 if (x // 64) % 3 == 0 and rnd.random() < 0.9 else 0 for x in range(width)]
        rows.append(pack(px, width))
    return rows


def write_pbm(path, width, rows):
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, len(rows)))
        for r in rows:
            f.write(r)


def write_tiff(path, width, rows):
    """Minimal little-endian uncompressed one-strip bilevel TIFF."""
    data = b"".join(rows)
    entries = [
        (256, 4, 1, width), (257, 4, 1, len(rows)), (258, 3, 1, 1), (259, 3, 1, 1),
        (262, 3, 1, 0), (266, 3, 1, 1), (273, 4, 1, 0), (277, 3, 1, 1),
        (278, 4, 1, len(rows)), (279, 4, 1, len(data)), (282, 5, 1, 0), (283, 5, 1, 0),
        (296, 3, 1, 2),
    ]
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    rational_offset = ifd_offset + ifd_size
    data_offset = rational_offset + 8
    out = bytearray(b"II*\0" + struct.pack("<I", ifd_offset))
    out += struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_offset
        if tag in (282, 283):
            value = rational_offset
        if typ == 3:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<II", 200, 1)
    out += data
    with open(path, "wb") as f:
        f.write(out)


def read_tiff(path):
    """Tags and raw strips of the first IFD."""
    with open(path, "rb") as f:
        blob = f.read()
    endian = "<" if blob[:2] == b"II" else ">"
    (ifd,) = struct.unpack(endian + "I", blob[4:8])
    (count,) = struct.unpack(endian + "H", blob[ifd:ifd + 2])
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8}
    tags = {}
    for i in range(count):
        e = blob[ifd + 2 + 12 * i: ifd + 14 + 12 * i]
        tag, typ, n = struct.unpack(endian + "HHI", e[:8])
        size = sizes.get(typ, 1) * n
        raw = e[8:8 + size] if size <= 4 else blob[struct.unpack(endian + "I", e[8:12])[0]:][:size]
        if typ == 3:
            vals = list(struct.unpack(endian + "%dH" % n, raw))
        elif typ == 4:
            vals = list(struct.unpack(endian + "%dI" % n, raw))
        else:
            vals = raw
        tags[tag] = vals
    strips = [blob[o:o + c] for o, c in zip(tags[273], tags[279])]
    return tags, strips


def uncompressed_bits(path, width, height):
    """The stored bits after `tiffcp -c none`, as packed rows."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "plain.tif")
        done = subprocess.run(["tiffcp", "-c", "none", "-f", "msb2lsb", "-r", str(height), path, out],
                              stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            return None
        tags, strips = read_tiff(out)
        assert tags[259][0] == 1 and tags[258][0] == 1 and tags.get(266, [1])[0] == 1
        data = b"".join(strips)
        assert len(data) == row_bytes(width) * height, path
        return data


def decoder_setup(tags):
    compression = tags[259][0]
    bit_order = 0 if tags.get(266, [1])[0] == 2 else 1
    if compression == 2:
        return 0, bit_order, 0x10
    if compression == 32771:
        return 0, bit_order, 0x100
    if compression == 3:
        t4 = tags.get(292, [0])[0]
        return (2 if t4 & 1 else 1), bit_order, 0
    if compression == 4:
        return 3, bit_order, 0
    raise SystemExit("unexpected compression %d" % compression)


def main():
    manifest = []
    for name in os.listdir(HERE):
        if name.endswith(".bin") or name.endswith(".pbm"):
            os.remove(os.path.join(HERE, name))
    with tempfile.TemporaryDirectory() as tmp:
        for width in WIDTHS:
            rows = source_rows(width)
            height = len(rows)
            stem = "w%d" % width
            pbm = stem + ".pbm"
            write_pbm(os.path.join(HERE, pbm), width, rows)
            source = os.path.join(tmp, stem + ".tif")
            write_tiff(source, width, rows)
            stored = b"".join(rows)
            assert uncompressed_bits(source, width, height) == stored

            coded = []
            for scheme in ["g4", "g3", "g3:2d", "g3:2d:fill"]:
                for fill in ["msb2lsb", "lsb2msb"]:
                    for strip_rows in ([height, 5] if fill == "lsb2msb" else [height]):
                        out = os.path.join(tmp, "%s_%s_%s_r%d.tif" % (stem, scheme.replace(":", "-"), fill, strip_rows))
                        subprocess.run(["tiffcp", "-c", scheme, "-f", fill, "-r", str(strip_rows),
                                        source, out], check=True)
                        coded.append(out)
            image = Image.open(source)
            for compression in ["tiff_ccitt", "tiff_raw_16", "group3", "group4"]:
                out = os.path.join(tmp, "%s_pil-%s.tif" % (stem, compression))
                image.save(out, compression=compression)
                coded.append(out)

            for path in coded:
                tags, strips = read_tiff(path)
                inverted = 1 if tags[262][0] == 1 else 0
                expected = bytes(b ^ 0xFF for b in stored) if inverted else stored
                plain = uncompressed_bits(path, width, height)
                # Padding bits of a row's last byte need not survive.
                mask = pack([1] * width, width)
                same = plain is not None and all(
                    (p ^ q) & mask[i % len(mask)] == 0 for i, (p, q) in enumerate(zip(plain, expected)))
                if not same:
                    # libtiff's decoder aligns 16-bit rows (Compression 32771)
                    # on the bits left in its reserve and its buffer address,
                    # not on the strip position its encoder aligns to, so it
                    # misreads many such strips, its own among them. They are
                    # kept: the source is what Pillow was given.
                    assert tags[259][0] == 32771, path
                    print("libtiff does not decode it back (kept):", os.path.basename(path))
                mode, bit_order, options = decoder_setup(tags)
                per_strip = tags.get(278, [height])[0]
                base = os.path.splitext(os.path.basename(path))[0]
                for i, strip in enumerate(strips):
                    first = i * per_strip
                    count = min(per_strip, height - first)
                    name = "%s_s%d.bin" % (base, i) if len(strips) > 1 else base + ".bin"
                    with open(os.path.join(HERE, name), "wb") as f:
                        f.write(strip)
                    manifest.append("%s %d %d 0x%x %d %d %s %d %d" % (
                        name, mode, bit_order, options, width, count, pbm, first, inverted))
    with open(os.path.join(HERE, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")
    print("%d strips" % len(manifest))


if __name__ == "__main__":
    sys.exit(main())
