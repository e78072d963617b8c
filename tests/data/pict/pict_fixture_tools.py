#!/usr/bin/python3
"""Writes the PICT pictures no Debian tool writes, with an opcode builder of
this project's own, and the rows each should show (hand-computed: the
pixel values the picture's blocks put there). Used by make_fixtures.sh."""

import struct
import sys

WHITE = (0xFFFF, 0xFFFF, 0xFFFF)


def be16(*values):
    return b"".join(struct.pack(">H", v & 0xFFFF) for v in values)


def rect(top, left, bottom, right):
    return be16(top, left, bottom, right)


def packbits(units, unit=1):
    """PackBits of a list of units (bytes or 2-byte words), runs of 3 or more repeated."""
    out, i = bytearray(), 0
    while i < len(units):
        run = 1
        while i + run < len(units) and run < 128 and units[i + run] == units[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run]) + units[i]
            i += run
            continue
        start = i
        while i < len(units) and i - start < 128:
            if i + 2 < len(units) and units[i] == units[i + 1] == units[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + b"".join(units[start:i])
    return bytes(out)


def packed_rows(rows, row_bytes, unit=1):
    """rows: byte strings of row_bytes each; PackBits with the length rule."""
    out = bytearray()
    for row in rows:
        if row_bytes < 8:
            out += row
            continue
        units = [row[i:i + unit] for i in range(0, len(row), unit)]
        data = packbits(units, unit)
        out += (be16(len(data)) if row_bytes > 250 else bytes([len(data)])) + data
    return bytes(out)


def color_table(colors):
    out = struct.pack(">IHH", 0, 0, len(colors) - 1)
    for i, (r, g, b) in enumerate(colors):
        out += be16(i, r, g, b)
    return out


def pixmap_fields(bounds, pack_type, pixel_type, pixel_size, cmp_count, cmp_size):
    return (rect(*bounds) + be16(0, pack_type) + struct.pack(">III", 0, 0x480000, 0x480000) +
            be16(pixel_type, pixel_size, cmp_count, cmp_size) + struct.pack(">III", 0, 0, 0))


def indexed_block(bounds, src, dst, mode, colors, pixels, pixel_size=8, opcode=0x98):
    """pixels: rows of indexes."""
    width = bounds[3] - bounds[1]
    row_bytes = (width * pixel_size + 7) // 8
    row_bytes += row_bytes % 2
    rows = []
    for line in pixels:
        bits = 0
        row = bytearray(row_bytes)
        for x, v in enumerate(line):
            pos = x * pixel_size
            row[pos // 8] |= v << (8 - pixel_size - pos % 8)
        rows.append(bytes(row))
    out = be16(opcode, 0x8000 | row_bytes)
    out += pixmap_fields(bounds, 0, 0, pixel_size, 1, pixel_size) + color_table(colors)
    out += rect(*src) + rect(*dst) + be16(mode)
    return out + packed_rows(rows, row_bytes)


def bitmap_block(bounds, src, dst, mode, bits, v1=False):
    width = bounds[3] - bounds[1]
    row_bytes = (width + 7) // 8
    rows = []
    for line in bits:
        row = bytearray(row_bytes)
        for x, v in enumerate(line):
            row[x // 8] |= v << (7 - x % 8)
        rows.append(bytes(row))
    op = bytes([0x90]) if v1 else be16(0x90)
    out = op + be16(row_bytes) + rect(*bounds) + rect(*src) + rect(*dst) + be16(mode)
    return out + packed_rows(rows, row_bytes)


def direct_block(bounds, src, dst, mode, pixels, pixel_size, cmp_count=3):
    """pixels: rows of (r, g, b[, a]) 8-bit values; 16-bit pictures keep 5 bits."""
    width = bounds[3] - bounds[1]
    if pixel_size == 16:
        rows = [b"".join(be16((r >> 3) << 10 | (g >> 3) << 5 | b >> 3) for r, g, b in line[:width])
                for line in pixels]
        row_bytes, pack_type, unit, cmp_size = 2 * width, 3, 2, 5
    else:
        rows = []
        for line in pixels:
            planes = [bytes(p[3] for p in line)] if cmp_count == 4 else []
            planes += [bytes(p[c] for p in line) for c in range(3)]
            rows.append(b"".join(planes))
        row_bytes, pack_type, unit, cmp_size = 4 * width, 4, 1, 8
    out = be16(0x9A) + struct.pack(">I", 0xFF) + be16(0x8000 | row_bytes)
    out += pixmap_fields(bounds, pack_type, 16, pixel_size, cmp_count, cmp_size)
    out += rect(*src) + rect(*dst) + be16(mode)
    return out + packed_rows(rows, row_bytes, unit)


def picture(frame, body, version=2):
    head = bytes(512) + be16(0) + rect(*frame)
    if version == 1:
        return head + bytes([0x11, 0x01]) + body + bytes([0xFF])
    header_op = be16(0x0C00) + be16(0xFFFE, 0) + struct.pack(">II", 0x480000, 0x480000) + \
        rect(*frame) + bytes(4)
    data = head + be16(0x0011, 0x02FF) + header_op + body
    if len(data) % 2:
        data += b"\0"
    return data + be16(0x00FF)


def even(data):
    return data + (b"\0" if len(data) % 2 else b"")


def write_ppm(path, width, height, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for y in range(height):
            for x in range(width):
                f.write(bytes(pixel(x, y)))


def hi(c):
    return tuple(v >> 8 for v in c)


def blend(mode, s, d, op):
    def ch(i):
        S, D, w = s[i], d[i], op[i]
        return {32: w * S // 65536 + (65536 - w) * D // 65536, 33: min(S + D, w),
                35: max(D - S, w), 38: (D - S) % 65536}[mode]
    if mode == 0:
        return s
    if mode == 36:
        return d if s == WHITE else s
    return tuple(ch(i) for i in range(3))


def main():
    out = sys.argv[1]
    colors = [(i * 4369, (15 - i) * 4369, (i * 7 % 16) * 4369) for i in range(16)]
    # Version 1: a bitmap of rows under 8 bytes, after comments, text and a region.
    w, h = 21, 6
    bits = [[(x + y) % 3 == 0 for x in range(w)] for y in range(h)]
    body = bytes([0x01]) + be16(10) + rect(0, 0, h, w)  # clip region
    body += bytes([0xA0]) + be16(7)
    body += bytes([0x28]) + be16(1, 2) + bytes([3]) + b"abc"
    body += bitmap_block((0, 0, h, w), (0, 0, h, w), (0, 0, h, w), 0, [[int(v) for v in r] for r in bits], v1=True)
    open(out + "/own_v1_bitmap_w21.pict", "wb").write(picture((0, 0, h, w), body, version=1))
    write_ppm(out + "/own_v1_bitmap_w21.ppm", w, h, lambda x, y: (0, 0, 0) if bits[y][x] else (255, 255, 255))

    # 16-bit direct pixels, PackBits by words, after a long comment and text.
    w, h = 30, 4
    px = [[((x * 8) % 256, (y * 64) % 256, ((x + y) * 24) % 256) for x in range(w)] for y in range(h)]
    body = be16(0xA1, 100, 3) + b"xyz\0" + be16(0x2B) + bytes([1, 1, 2]) + b"hi"
    body = even(body)
    body += direct_block((0, 0, h, w), (0, 0, h, w), (0, 0, h, w), 0, px, 16)
    open(out + "/own_direct16_w30.pict", "wb").write(picture((0, 0, h, w), body))
    write_ppm(out + "/own_direct16_w30.ppm", w, h,
              lambda x, y: tuple((v >> 3 << 11) >> 8 for v in px[y][x]))

    # 32-bit direct pixels with an alpha plane (component count 4).
    w, h = 12, 3
    px = [[(x * 20, y * 80, 255 - x * 20, 7) for x in range(w)] for y in range(h)]
    body = direct_block((0, 0, h, w), (0, 0, h, w), (0, 0, h, w), 0x40, px, 32, cmp_count=4)
    open(out + "/own_argb32_w12.pict", "wb").write(picture((0, 0, h, w), body))
    write_ppm(out + "/own_argb32_w12.ppm", w, h, lambda x, y: px[y][x][:3])

    # Two indexed blocks (RGB output), the second clipped at the top of the
    # frame, and transfer modes over a first block.
    w, h = 16, 8
    first = [[(x + y) % 16 for x in range(w)] for y in range(h)]
    for name, mode, op in (("copy", 0, None), ("blend", 32, (0x8000, 0x4000, 0xC000)),
                           ("addpin", 33, (0xA000, 0xFFFF, 0x2000)),
                           ("subpin", 35, (0x1000, 0x3000, 0x0000)),
                           ("transparent", 36, None), ("subover", 38, None)):
        second = [[(x * 3 + y) % 16 if (x + y) % 4 else 15 for x in range(w)] for y in range(6)]
        table2 = colors[:15] + [WHITE]
        body = indexed_block((0, 0, h, w), (0, 0, h, w), (0, 0, h, w), 0, colors, first)
        if op:
            body += be16(0x1F) + be16(*op)
        # Source rows 0..5 drawn at destination rows -2..3: the top two are clipped.
        body += indexed_block((0, 0, 6, w), (0, 0, 6, w), (-2, 0, 4, w), mode, table2, second)
        open(out + "/own_mode%d_%s_w16.pict" % (mode, name), "wb").write(picture((0, 0, h, w), body))

        def pixel(x, y, second=second, table2=table2, mode=mode, op=op or (0, 0, 0)):
            d = colors[first[y][x]]
            if y < 4:
                d = blend(mode, table2[second[y + 2][x]], d, op)
            return hi(d)
        write_ppm(out + "/own_mode%d_%s_w16.ppm" % (mode, name), w, h, pixel)

    # Row bytes 250 (one-byte lengths) and 251 rounded to 252 (two-byte lengths).
    for w in (250, 252):
        h = 3
        px = [[(x // 10 + y) % 16 for x in range(w)] for y in range(h)]
        body = indexed_block((0, 0, h, w), (0, 0, h, w), (0, 0, h, w), 0, colors, px)
        open(out + "/own_rowbytes%d.pict" % w, "wb").write(picture((0, 0, h, w), body))
        write_ppm(out + "/own_rowbytes%d.ppm" % w, w, h, lambda x, y, px=px: hi(colors[px[y][x]]))

    # Not readable: no block at all; a block drawn 10 pixels to the right.
    w, h = 8, 4
    open(out + "/own_noblock.pict", "wb").write(picture((0, 0, h, w), be16(0x1F, 1, 2, 3)))
    px = [[1] * w for _ in range(h)]
    body = indexed_block((0, 0, h, w), (0, 0, h, w), (0, 10, h, w + 10), 0, colors, px)
    open(out + "/own_shifted.pict", "wb").write(picture((0, 0, h, w + 10), body))


if __name__ == "__main__":
    main()
