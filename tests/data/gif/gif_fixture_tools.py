#!/usr/bin/python3
"""Helpers of make_fixtures.sh: GIF files no Debian tool writes on request,
made from the indexes and palette of a tool-made GIF (read with Pillow) by
this script's own GIF writer and LZW encoder: a local colour table of 16
entries beside a 256-entry global one, 1-byte data sub-blocks, a full code
table that runs on without a clear code, data cut short and an early end
code."""

import struct
import sys

from PIL import Image


def source(path):
    image = Image.open(path)
    assert image.mode == "P", path
    palette = image.getpalette()[:3 * 256]
    return image.size[0], image.size[1], list(image.getdata()), palette


def lzw_codes(pixels, min_size, defer_clear=False, end_after=None):
    """(code, bits) pairs of the pixels' LZW data, clear code first. With
    defer_clear the full table is kept and coding runs on without a clear;
    end_after codes only that many pixels before the end code."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    if end_after is not None:
        pixels = pixels[:end_after]
    out = []
    size = min_size + 1
    table, next_code = {}, end + 1
    out.append((clear, size))
    w = None
    for c in pixels:
        if w is None:
            w = c
            continue
        if (w, c) in table:
            w = table[(w, c)]
            continue
        out.append((w, size))
        if next_code < 4096:
            table[(w, c)] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        elif not defer_clear:
            out.append((clear, size))
            table, next_code, size = {}, end + 1, min_size + 1
        w = c
    if w is not None:
        out.append((w, size))
    out.append((end, size))
    return out, next_code


def pack(codes):
    data, acc, bits = bytearray(), 0, 0
    for code, size in codes:
        acc |= code << bits
        bits += size
        while bits >= 8:
            data.append(acc & 255)
            acc >>= 8
            bits -= 8
    if bits:
        data.append(acc & 255)
    return bytes(data)


def sub_blocks(data, block):
    out = bytearray()
    for i in range(0, len(data), block):
        chunk = data[i:i + block]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\0")


def table_bits(entries):
    bits = 1
    while (1 << bits) < entries:
        bits += 1
    return bits


def write_gif(path, w, h, pixels, palette, global_palette=None, local=False, block=255,
              defer_clear=False, end_after=None, cut_data=None, transparent=None):
    entries = max(max(pixels) + 1, 2)
    bits = table_bits(entries)
    table = bytes(palette[:3 * (1 << bits)]).ljust(3 * (1 << bits), b"\0")
    out = bytearray(b"GIF89a")
    if global_palette is not None:
        gbits = table_bits(len(global_palette) // 3)
        out += struct.pack("<HHBBB", w, h, 0x80 | (gbits - 1), 0, 0) + bytes(global_palette)
    elif local:
        out += struct.pack("<HHBBB", w, h, 0, 0, 0)
    else:
        out += struct.pack("<HHBBB", w, h, 0x80 | (bits - 1), 0, 0) + table
    if transparent is not None:
        out += bytes([0x21, 0xF9, 4, 1, 0, 0, transparent, 0])
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, (0x80 | (bits - 1)) if local else 0)
    if local:
        out += table
    min_size = max(bits, 2)
    codes, next_code = lzw_codes(pixels, min_size, defer_clear, end_after)
    if defer_clear:
        clears = sum(1 for code, _ in codes if code == 1 << min_size)
        assert next_code == 4096 and clears == 1, "the table must fill without a clear"
    data = pack(codes)
    if cut_data is not None:
        data = data[:cut_data]
        out += bytes([min_size]) + sub_blocks(data, block)[:-1]
    else:
        out += bytes([min_size]) + sub_blocks(data, block) + b"\x3b"
    open(path, "wb").write(out)


def main():
    what, src, dst = sys.argv[1:4]
    w, h, pixels, palette = source(src)
    if what == "local16":
        filler = [(37 * i + 11) % 256 for i in range(3 * 256)]
        write_gif(dst, w, h, pixels, palette, global_palette=filler, local=True)
    elif what == "subblock1":
        write_gif(dst, w, h, pixels, palette, block=1)
    elif what == "noclear":
        write_gif(dst, w, h, pixels, palette, defer_clear=True)
    elif what == "cut":
        write_gif(dst, w, h, pixels, palette, cut_data=int(sys.argv[4]))
    elif what == "endcode":
        write_gif(dst, w, h, pixels, palette, end_after=int(sys.argv[4]))
    elif what == "notable":
        write_gif(dst, w, h, pixels, palette, local=True)
        data = bytearray(open(dst, "rb").read())
        # Drop the local table: no table at all.
        bits = (data[13 + 9] & 7) + 1
        start = 13 + 10
        del data[start:start + 3 * (1 << bits)]
        data[13 + 9] = 0
        data[10] = bits - 1  # the colour count stays, no table flag
        open(dst, "wb").write(bytes(data))
    else:
        sys.exit("unknown: " + what)


if __name__ == "__main__":
    main()
