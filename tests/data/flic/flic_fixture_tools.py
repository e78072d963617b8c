#!/usr/bin/python3
"""Writes the FLIC reader's fixtures: FLI and FLC files whose first frame
holds palette chunks (types 4 and 11), a byte run (15), a raw copy (16),
black (13), a word delta (7) and a byte delta (12), with a prefix chunk
0xF100 before the frames, sub-chunks of odd length padded to even sizes, and
header flags 0 or 3. Every file starts its first frame with a palette chunk,
because Pillow, which checks ffmpeg's decode, takes the palette only from
there."""

import struct
import sys


def chunk(kind, payload):
    if len(payload) % 2:
        payload += b"\0"  # padded to an even size, the pad counted in the size
    return struct.pack("<IH", 6 + len(payload), kind) + payload


def frame(subchunks):
    body = b"".join(subchunks)
    return struct.pack("<IHH8x", 16 + len(body), 0xF1FA, len(subchunks)) + body


def flic(magic, width, height, frames, flags=0, prefix=None):
    chunks = (prefix or b"") + b"".join(frames)
    header = bytearray(128)
    struct.pack_into("<IHHHHHHI", header, 0, 128 + len(chunks), magic, len(frames), width,
                     height, 8, flags, 5)
    if magic == 0xAF12:
        struct.pack_into("<II", header, 80, 128 + len(prefix or b""), 128 + len(prefix or b""))
    return bytes(header) + chunks


def palette(packets, kind):
    """packets: (skip, [(r, g, b), ...]); 256 colours are stored as count 0."""
    out = struct.pack("<H", len(packets))
    for skip, colours in packets:
        out += bytes([skip, len(colours) % 256])
        for rgb in colours:
            out += bytes(rgb)
    return chunk(kind, out)


def ramp(n, scale):
    return [((i * 7) % scale, (i * 3 + 5) % scale, (scale - 1 - i) % scale) for i in range(n)]


def byte_run(width, height, pixel):
    out = bytearray()
    for y in range(height):
        line = [pixel(x, y) for x in range(width)]
        packets, x = [], 0
        while x < width:
            run = 1
            while x + run < width and run < 127 and line[x + run] == line[x]:
                run += 1
            if run >= 3:
                packets.append(bytes([run, line[x]]))
                x += run
                continue
            start = x
            while x < width and x - start < 127:
                if x + 2 < width and line[x] == line[x + 1] == line[x + 2]:
                    break
                x += 1
            packets.append(bytes([(256 - (x - start)) & 255]) + bytes(line[start:x]))
        out += bytes([len(packets) & 255]) + b"".join(packets)
    return chunk(15, bytes(out))


def copy(width, height, pixel):
    return chunk(16, bytes(pixel(x, y) for y in range(height) for x in range(width)))


def byte_delta(first, lines):
    """lines: per line a list of (skip, bytes) copies or (skip, -n, value) runs."""
    out = struct.pack("<HH", first, len(lines))
    for packets in lines:
        out += bytes([len(packets)])
        for p in packets:
            if len(p) == 2:
                out += bytes([p[0], len(p[1])]) + bytes(p[1])
            else:
                out += bytes([p[0], p[1] & 255, p[2]])
    return chunk(12, out)


def word_delta(lines):
    """lines: (skip_lines, last_pixel or None, packets); a packet is (skip,
    bytes of even length) or (skip, -n, (a, b))."""
    out = struct.pack("<H", len(lines))
    for skip_lines, last, packets in lines:
        if skip_lines:
            out += struct.pack("<H", (65536 - skip_lines) & 0xFFFF)
        if last is not None:
            out += struct.pack("<H", 0x8000 | last)
        out += struct.pack("<H", len(packets))
        for p in packets:
            if len(p) == 2:
                out += bytes([p[0], len(p[1]) // 2]) + bytes(p[1])
            else:
                out += bytes([p[0], p[1] & 255]) + bytes(p[2])
    return chunk(7, out)


def main():
    out = sys.argv[1]
    files = {}
    # FLI: a 6-bit palette in two packets (the second after a skip), a byte run.
    w, h = 13, 7
    files["fli_c64_byterun_w13"] = flic(0xAF11, w, h, [frame([
        palette([(0, ramp(20, 64)), (5, [(63, 0, 32)] * 3)], 11),
        byte_run(w, h, lambda x, y: 25 + y % 3 if x == w - 1 else
                 (x // 4 + y) % 20 if y % 2 else (x * y) % 20),
    ])])
    # FLC: an 8-bit palette of 256 entries, a raw copy (ffmpeg wants copied
    # rows padded to 4 bytes, Pillow unpadded: a width of 12 suits both).
    w, h = 12, 6
    files["flc_c256_copy_w12"] = flic(0xAF12, w, h, [frame([
        palette([(0, ramp(256, 256))], 4),
        copy(w, h, lambda x, y: (x * 23 + y * 11) % 256),
    ])], flags=3)
    # FLC with a prefix chunk: a byte run, then a word delta (line skips,
    # the last pixel of an odd-width line, copies and repeats of words), then
    # a byte delta of odd length. ffmpeg puts the last-pixel byte at the end
    # of its row stride, which is the last pixel only for a width of 64.
    w, h = 64, 9
    prefix = chunk(0xF100, b"\x02\x00" + b"\x00" * 8)
    files["flc_prefix_deltas_w64"] = flic(0xAF12, w, h, [frame([
        palette([(0, ramp(64, 256))], 4),
        byte_run(w, h, lambda x, y: (x + 2 * y) % 40),
        word_delta([(0, 50, [(2, [41, 42, 43, 44]), (1, -3, (45, 46))]),
                    (2, None, [(0, [47, 48])]),
                    (1, 51, [(6, -2, (49, 52)), (0, [53, 54, 55, 56, 57, 58])])]),
        byte_delta(5, [[(3, [60, 61, 62])], [], [(0, -4, 63), (2, [33])]]),
    ])], flags=3, prefix=prefix)
    # FLI: black after a raw copy leaves nothing drawn.
    w, h = 8, 4
    files["fli_copy_black_w8"] = flic(0xAF11, w, h, [frame([
        palette([(0, ramp(16, 256))], 4),
        copy(w, h, lambda x, y: 1 + x + y),
        chunk(13, b"\0" * 4),  # Pillow wants 10 bytes at least in every chunk
    ])])
    # FLC of two frames: only the first is read.
    w, h = 10, 6
    files["flc_two_frames_w10"] = flic(0xAF12, w, h, [
        frame([palette([(0, ramp(32, 256))], 4), byte_run(w, h, lambda x, y: (x ^ y) % 32)]),
        frame([byte_delta(0, [[(0, -10, 1)]])]),
    ], flags=3)
    for name, data in files.items():
        open("%s/%s.flc" % (out, name) if name.startswith("flc") else "%s/%s.fli" % (out, name),
             "wb").write(data)


if __name__ == "__main__":
    main()
