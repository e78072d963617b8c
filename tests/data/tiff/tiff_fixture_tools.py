"""Writes the TIFF fixtures that no Debian tool writes, tag by tag.

Usage: tiff_fixture_tools.py source OUT.png WIDTH HEIGHT MODE
       tiff_fixture_tools.py handmade      (writes every own_* file here)

Each directory is a dict of tag -> (type, values); 'strips' or 'tiles' give
the data blocks, whose offsets and byte counts are filled in. A value may be
('blob', NAME): the offset of an extra block written into the file.
"""
import struct
import sys

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED, DOUBLE = 1, 2, 3, 4, 5, 7, 12
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, DOUBLE: 8}
FMT = {BYTE: 'B', ASCII: 'B', SHORT: 'H', LONG: 'I', UNDEFINED: 'B', DOUBLE: 'd'}


def pack_values(e, typ, values):
    if typ == ASCII:
        data = values.encode('latin-1') + b'\0' if isinstance(values, str) else bytes(values)
        return data, len(data)
    if typ == RATIONAL:
        out = b''
        for num, den in values:
            out += struct.pack(e + 'II', num, den)
        return out, len(values)
    return struct.pack(e + FMT[typ] * len(values), *values), len(values)


def write(path, ifds, big_endian=False, blobs=None, loop=False, cut=None):
    e = '>' if big_endian else '<'
    out = bytearray(b'MM\0*' if big_endian else b'II*\0')
    out += b'\0\0\0\0'
    blob_at = {}
    for name, data in (blobs or {}).items():
        blob_at[name] = len(out)
        out += data
        if len(out) % 2:
            out += b'\0'
    ifd_offsets = []
    prev_next = 4
    for ifd in ifds:
        ifd = dict(ifd)
        for key, tags in (('strips', (273, 279)), ('tiles', (324, 325))):
            if key in ifd:
                offsets, counts = [], []
                for block in ifd.pop(key):
                    offsets.append(len(out))
                    counts.append(len(block))
                    out += block
                    if len(out) % 2:
                        out += b'\0'
                ifd.setdefault(tags[0], (LONG, offsets))
                ifd.setdefault(tags[1], (LONG, counts))
        for key in ('claims',):
            if key in ifd:  # offsets and byte counts given as they are, no data
                offsets, counts = ifd.pop(key)
                ifd.setdefault(273, (LONG, offsets))
                ifd.setdefault(279, (LONG, counts))
        entries = []
        for tag in sorted(ifd):
            typ, values = ifd[tag]
            if isinstance(values, tuple) and values and values[0] == 'blob':
                values = [blob_at[values[1]]]
            data, count = pack_values(e, typ, values)
            entries.append((tag, typ, count, data))
        # external values first, then the directory
        external = {}
        for tag, typ, count, data in entries:
            if len(data) > 4:
                external[tag] = len(out)
                out += data
                if len(out) % 2:
                    out += b'\0'
        at = len(out)
        ifd_offsets.append(at)
        struct.pack_into(e + 'I', out, prev_next, at)
        out += struct.pack(e + 'H', len(entries))
        for tag, typ, count, data in entries:
            out += struct.pack(e + 'HHI', tag, typ, count)
            if len(data) > 4:
                out += struct.pack(e + 'I', external[tag])
            else:
                out += data + b'\0' * (4 - len(data))
        prev_next = len(out)
        out += b'\0\0\0\0'
    if loop:
        struct.pack_into(e + 'I', out, prev_next, ifd_offsets[0])
    if cut is not None:
        out = out[:cut]
    with open(path, 'wb') as f:
        f.write(out)


def base(width, height, bits=8, samples=1, photometric=1, extra=None):
    ifd = {256: (LONG, [width]), 257: (LONG, [height]), 258: (SHORT, [bits] * samples),
           259: (SHORT, [1]), 262: (SHORT, [photometric]), 277: (SHORT, [samples]),
           278: (LONG, [height])}
    ifd.update(extra or {})
    return ifd


def ramp(n, mod=256):
    return bytes(i % mod for i in range(n))


def qvr_blob(e, tag, x, y, s, r):
    """A private directory of one entry pointing at a record block."""
    record = struct.pack('<dddd', x, y, s, r)
    size = 264 if tag == 14 else 256
    block = (b'\0' * 8 + record) if tag == 14 else record
    block += b'\0' * (size - len(block))
    return block


def handmade():
    w, h = 8, 4
    gray = ramp(w * h)
    write('own_ojpeg.tif', [dict(base(w, h, extra={259: (SHORT, [6])}), strips=[gray])])
    write('own_huffword.tif', [dict(base(16, 2, bits=1, photometric=0,
                                         extra={259: (SHORT, [32771])}), strips=[b'\0' * 8])])
    nrps = base(w, h, extra={259: (SHORT, [32773])})
    del nrps[278]
    # One PackBits literal run of the 32 bytes.
    write('own_norowsperstrip_packbits.tif', [dict(nrps, strips=[bytes([31]) + gray])])
    nrps_lzw = dict(nrps)
    nrps_lzw[259] = (SHORT, [5])
    write('own_norowsperstrip_lzw.tif', [dict(nrps_lzw, strips=[gray])])
    # Strip claims over 0x20000000 bytes in two strips (the data is not there).
    big_gray = base(65536, 16386, extra={278: (LONG, [8193])})
    write('own_large_gray.tif', [dict(big_gray, claims=([8, 8], [536936448, 536936448]))])
    big_rgb = base(16384, 16386, samples=3, photometric=2,
                   extra={278: (LONG, [8193]), 259: (SHORT, [32773])})
    write('own_large_rgb_packbits.tif', [dict(big_rgb, claims=([8, 8], [100, 100]))])
    # Band-list description on planar-separate data.
    band = b'{\n  bandList = \n'
    for samples, bits, name in ((4, 8, 'own_bandlist4.tif'), (3, 8, 'own_bandlist3.tif'),
                                (4, 16, 'own_bandlist4_16.tif')):
        plane = ramp(w * h * bits // 8)
        write(name, [dict(base(w, h, bits=bits, samples=samples, photometric=2,
                               extra={284: (SHORT, [2]), 270: (ASCII, band + b'x 1 2 3\n}')}),
                          strips=[plane] * samples)])
    write('own_bits4_spp2.tif', [dict(base(w, h, bits=4, samples=2), strips=[ramp(w * h)])])
    write('own_tiled16.tif', [dict(base(16, 16, bits=16, extra={322: (LONG, [16]),
                                                            323: (LONG, [16])}),
                                   tiles=[ramp(512)])])
    write('own_uint32.tif', [dict(base(w, h, bits=32, extra={339: (SHORT, [1])}),
                                  strips=[ramp(w * h * 4)])])
    write('own_int32.tif', [dict(base(w, h, bits=32, extra={339: (SHORT, [2])}),
                                 strips=[ramp(w * h * 4)])])
    write('own_photometric4.tif', [dict(base(w, h, bits=1, photometric=4), strips=[ramp(4)])])
    # 3-sample grey: three frames, and the same data as RGB: one frame.
    write('own_gray3.tif', [dict(base(w, h, samples=3, photometric=1),
                                 strips=[ramp(w * h * 3)])])
    write('own_rgb3.tif', [dict(base(w, h, samples=3, photometric=2), strips=[ramp(w * h * 3)])])
    # Palettes: identity ramp (grey), 1-bit (bitonal, entry 0 white), 4-bit.
    ident = list(range(0, 256 * 257, 257))
    write('own_palette_identity.tif', [dict(base(w, h, photometric=3,
                                                 extra={320: (SHORT, ident * 3)}), strips=[gray])])
    write('own_palette1.tif', [dict(base(16, 2, bits=1, photometric=3,
                                         extra={320: (SHORT, [65535, 0, 65535, 0, 65535, 0])}),
                                    strips=[b'\x0f\xf0\x55\xaa'])])
    pal4 = [i * 4096 for i in range(16)] + [65535 - i * 4096 for i in range(16)] + \
           [i * 257 for i in range(16)]
    write('own_palette4.tif', [dict(base(w, h, bits=4, photometric=3, extra={320: (SHORT, pal4)}),
                                    strips=[ramp(w * h // 2)])])
    # RGB with a fourth sample: unassociated alpha, associated alpha.
    for kind, name in ((2, 'own_rgba_extra2.tif'), (1, 'own_rgba_extra1.tif')):
        write(name, [dict(base(w, h, samples=4, photometric=2, extra={338: (SHORT, [kind])}),
                          strips=[ramp(w * h * 4)])])
    # 16-bit grey with MaxSampleValue 4095 and 0.
    for value, name in ((4095, 'own_gray16_max4095.tif'), (0, 'own_gray16_max0.tif')):
        write(name, [dict(base(w, h, bits=16, extra={281: (SHORT, [value])}),
                          strips=[ramp(w * h * 2)])])
    # Full page plus a reduced-resolution page; reduced pages only.
    full = dict(base(w, h), strips=[gray])
    reduced = dict(base(4, 2, extra={254: (LONG, [1])}), strips=[ramp(8)])
    write('own_full_plus_reduced.tif', [full, reduced])
    write('own_reduced_only.tif', [reduced, reduced])
    # A private tag on page 2 only.
    write('own_private_page2.tif', [full, dict(base(w, h, extra={65000: (SHORT, [7, 8, 9])}),
                                               strips=[gray])])
    # No-data text on signed 16-bit data.
    write('own_int16_nodata.tif', [dict(base(w, h, bits=16, extra={339: (SHORT, [2]),
                                                               42113: (ASCII, '-999')}),
                                        strips=[ramp(w * h * 2)])])
    # QVR records in both byte orders: tag 14 in one, tag 18 in the other.
    for big, tag, name in ((False, 14, 'own_qvr_le.tif'), (True, 18, 'own_qvr_be.tif')):
        e = '>' if big else '<'
        record = qvr_blob(e, tag, 1000.5, 2000.25, 3.0, 4.0)
        # The private directory: one unusable entry (type 9), then the record.
        blobs = {'record': record}
        # place the directory after the record: its entry offset is known then
        rec_at = 8
        ifd = struct.pack(e + 'H', 2) + struct.pack(e + 'HHII', 9, 4, 1, 0) + \
            struct.pack(e + 'HHII', tag, 7, len(record), rec_at)
        blobs['qvr'] = ifd
        write(name, [dict(base(w, h, extra={33535: (LONG, ('blob', 'qvr'))}), strips=[gray])],
              big_endian=big, blobs=blobs)
    # Hostile directories.
    write('bad_truncated_ifd.tif', [dict(base(w, h), strips=[gray])], cut=8 + len(gray) + 20)
    good = dict(base(w, h), strips=[gray])
    write('bad_ifd_loop.tif', [good, good], loop=True)
    write('bad_huge_size.tif', [dict(base(0xFFFFFFFF, 0xFFFFFFFF), strips=[gray])])
    write('bad_tilewidth0.tif', [dict(base(32, 32, extra={322: (LONG, [0]), 323: (LONG, [16])}),
                                      tiles=[ramp(256)])])
    write('bad_tilewidth_huge.tif', [dict(base(32, 32, extra={322: (LONG, [0x40000000]),
                                                          323: (LONG, [0x40000000])}),
                                          tiles=[ramp(256)])])
    write('bad_palette_nomap.tif', [dict(base(w, h, photometric=3), strips=[gray])])
    write('bad_bits0.tif', [dict(base(w, h, bits=0), strips=[gray])])
    write('bad_truncated_strip.tif', [dict(base(w, h, extra={279: (LONG, [4096])}),
                                           strips=[gray[:8]])])
    # Tiled data for tile reads: 1-bit min-is-black and min-is-white, 3-sample
    # grey, 24-bit RGB; 32 x 20 images in 16 x 16 tiles.
    def tiles_of(width, height, pixel_bytes_fn):
        out = []
        for ty in range(0, height, 16):
            for tx in range(0, width, 16):
                out.append(pixel_bytes_fn(tx, ty))
        return out
    bit_tile = lambda tx, ty: bytes(((tx // 16) * 37 + (ty // 16) * 11 + i * 7) % 256
                                    for i in range(32))
    for phot, name in ((1, 'own_tiled_bw_minisblack.tif'), (0, 'own_tiled_bw_miniswhite.tif')):
        write(name, [dict(base(32, 20, bits=1, photometric=phot,
                               extra={322: (LONG, [16]), 323: (LONG, [16])}),
                          tiles=tiles_of(32, 20, bit_tile))])
    band_tile = lambda tx, ty: bytes((tx + ty + i) % 256 for i in range(16 * 16 * 3))
    write('own_tiled_gray3.tif', [dict(base(32, 20, samples=3, photometric=1,
                                            extra={322: (LONG, [16]), 323: (LONG, [16])}),
                                       tiles=tiles_of(32, 20, band_tile))])
    write('own_tiled_rgb24.tif', [dict(base(32, 20, samples=3, photometric=2,
                                            extra={322: (LONG, [16]), 323: (LONG, [16])}),
                                       tiles=tiles_of(32, 20, band_tile))])
    write('own_tiled_256x128.tif', [dict(base(16, 16, extra={322: (LONG, [256]), 323: (LONG, [128])}),
                                         tiles=[b'\0' * 16])])


def source(path, width, height, mode):
    from PIL import Image
    img = Image.new('RGB', (width, height))
    px = img.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = ((x * 255) // max(1, width - 1), (y * 255) // max(1, height - 1),
                        ((x + y) * 255) // max(1, width + height - 2))
    if mode != 'RGB':
        img = img.convert(mode)
    img.save(path)


if __name__ == '__main__':
    if sys.argv[1] == 'handmade':
        handmade()
    elif sys.argv[1] == 'source':
        source(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
