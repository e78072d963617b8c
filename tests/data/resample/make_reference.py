#!/usr/bin/python3
"""Expected outputs of the resampling filters, computed independently of
the library from the rules the filters follow:

- output i is centred on input i / scale (scale = out / in), no half-pixel
  shift; a = min(support, n), divided by the scale when shrinking; taps are
  the positions j from trunc(c - a + 1) to trunc(c + a), truncated toward
  zero; shrinking evaluates the kernel at (c - j) * scale and multiplies by
  the scale; a tap is kept when |w| > epsilon (enlarging: after rounding the
  weight to float32); positions outside 0..n-1 mirror (-j, 2n - j - 1);
- weights are float32, sums run in double in tap order;
- 8- and 16-bit samples: trunc(0.5 + sum) clamped to the sample range;
- float samples with no-data value z, RGBA with alpha lending, bitonal
  levels 255 times the weight of the set bits;
- nearest neighbour: row r reads floor((r + 0.5) * in / out), column i
  reads trunc(i * in / out + 0.5); when the output is at least twice as
  wide (out // 2 >= in), input column i is repeated instead over the
  output columns up to trunc(out / in * (i + 1) + 0.5).

Writes ResampleReference.inc beside this script. Run with /usr/bin/python3
(numpy from Debian's python3-numpy).
"""
import math
import os

import numpy as np

PI = 3.141592653589793


def sinc(u):
    return 1.0 if u == 0.0 else math.sin(PI * u) / (PI * u)


def triangle(x):
    t = abs(x)
    return 1.0 - t if t < 1.0 else 0.0


def cubic(x):
    t = abs(x)
    return 2.0 * t * t * t - 3.0 * t * t + 1.0 if t < 1.0 else 0.0


def bell(x):
    t = abs(x)
    if t < 0.5:
        return 0.75 - t * t
    if t < 1.5:
        return 0.5 * (t - 1.5) * (t - 1.5)
    return 0.0


def bspline(x):
    t = abs(x)
    if t < 1.0:
        return 0.5 * t * t * t - t * t + 2.0 / 3.0
    if t < 2.0:
        return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0
    return 0.0


def lanczos3(x):
    t = abs(x)
    return sinc(t) * sinc(t / 3.0) if t < 3.0 else 0.0


def mitchell(x):
    t = abs(x)
    if t < 1.0:
        return (7.0 * t * t * t - 12.0 * t * t + 16.0 / 3.0) / 6.0
    if t < 2.0:
        return (-(7.0 / 3.0) * t * t * t + 12.0 * t * t - 20.0 * t + 32.0 / 3.0) / 6.0
    return 0.0


KERNELS = {1: (triangle, 1.0), 2: (cubic, 1.0), 3: (bell, 1.5), 4: (bspline, 2.0),
           5: (lanczos3, 3.0), 6: (mitchell, 2.0)}


def taps(kernel, n, out, i, eps):
    f, support = KERNELS[kernel]
    scale = out / n
    a = min(support, float(n))
    c = i / scale
    result = []
    if scale < 1.0:
        a = a / scale
    first = int(c - a + 1.0)  # int() truncates toward zero
    last = int(c + a)
    for j in range(first, last + 1):
        if scale < 1.0:
            w = f((c - j) * scale) * scale
            if not abs(w) > eps:
                continue
            w = np.float32(w)
        else:
            w = np.float32(f(c - j))
            if not abs(float(w)) > eps:
                continue
        index = -j if j < 0 else (2 * n - j - 1 if j >= n else j)
        result.append((w, index))
    return result


def clamp_round(s, low, high):
    v = math.trunc(0.5 + s)
    return min(max(v, low), high)


def gray_line(kernel, samples, out, eps=0.0001):
    n = len(samples)
    res = []
    for i in range(out):
        s = 0.0
        for w, idx in taps(kernel, n, out, i, eps):
            s += float(w) * samples[idx]
        res.append(clamp_round(s, 0, 255))
    return res


def data16_line(kernel, samples, out, bits):
    n = len(samples)
    res = []
    for i in range(out):
        s = 0.0
        for w, idx in taps(kernel, n, out, i, 1e-6):
            s += float(w) * samples[idx]
        res.append(clamp_round(s, 0, (1 << bits) - 1))
    return res


def float_sample(tp, samples, z, vertical):
    if not tp:
        return 0.0
    vals = [float(np.float32(samples[idx])) for _, idx in tp]
    ws = [float(w) for w, _ in tp]
    missing = [v == z for v in vals]
    if not any(missing):
        s = 0.0
        for w, v in zip(ws, vals):
            s += w * v
        return min(max(s, min(vals)), max(vals))
    if all(missing):
        return z
    total = 0.0
    m = 0.0
    for w, miss in zip(ws, missing):
        total += w
        if miss:
            m += w
    if total < 2.0 * m:
        return z
    o = 0.0
    best = -1
    for k, (w, v) in enumerate(zip(ws, vals)):
        if missing[k]:
            continue
        o += w * v
        if best < 0 or w > ws[best]:
            best = k
    o += m * vals[best]
    others = [v for v, miss in zip(vals, missing) if not miss]
    if not (vertical and o == z):
        o = min(max(o, min(others)), max(others))
    return o


def float_line(kernel, samples, out, z, vertical):
    n = len(samples)
    return [float(np.float32(float_sample(taps(kernel, n, out, i, 1e-10), samples, z, vertical)))
            for i in range(out)]


def rgba_sample(tp, pixels):
    px = [pixels[idx] for _, idx in tp]
    ws = [float(w) for w, _ in tp]
    clear = [p[3] == 0 for p in px]
    if not any(clear):
        sums = [0.0] * 4
        for w, p in zip(ws, px):
            for ch in range(4):
                sums[ch] += w * p[ch]
        return tuple(clamp_round(v, 0, 255) for v in sums)
    if all(clear):
        p = px[0]
        return (p[0], p[1], p[2], 0)
    o = 0.5
    t = 0.5
    sums = [0.5, 0.5, 0.5]
    remembered = None
    for k, (w, p) in enumerate(zip(ws, px)):
        if not clear[k]:
            o += w
            for ch in range(3):
                sums[ch] += w * p[ch]
            continue
        t += w
        remembered = p
        d = 1
        lender = None
        while lender is None:
            if k + d < len(px) and not clear[k + d]:
                lender = px[k + d]
            elif k - d >= 0 and not clear[k - d]:
                lender = px[k - d]
            d += 1
        for ch in range(3):
            sums[ch] += w * lender[ch]
    if t < o:
        return tuple(min(max(math.trunc(v), 0), 255) for v in sums) + (255,)
    return (remembered[0], remembered[1], remembered[2], 0)


def rgba_line(kernel, pixels, out):
    n = len(pixels)
    return [rgba_sample(taps(kernel, n, out, i, 0.0001), pixels) for i in range(out)]


def bitonal_line(kernel, bits, out):
    n = len(bits)
    res = []
    for i in range(out):
        s = 0.0
        for w, idx in taps(kernel, n, out, i, 0.0001):
            if bits[idx]:
                s += float(np.float32(w * np.float32(255.0)))
        res.append(clamp_round(s, 0, 255))
    return res


def nearest(image, tw, th):
    ih = len(image)
    iw = len(image[0])
    if tw // 2 >= iw:
        columns = []
        for i in range(iw):
            columns += [i] * (int(tw / iw * (i + 1) + 0.5) - len(columns))
    else:
        columns = [min(int(i * (iw / tw) + 0.5), iw - 1) for i in range(tw)]
    rows = []
    for r in range(th):
        src = min(max(math.floor((r + 0.5) * (ih / th)), 0), ih - 1)
        row = image[src]
        rows.append([row[c] for c in columns])
    return rows


def gray_x(kernel, image, tw):
    return [gray_line(kernel, row, tw) for row in image]


def gray_y(kernel, image, th):
    cols = [gray_line(kernel, [row[x] for row in image], th) for x in range(len(image[0]))]
    return [[cols[x][r] for x in range(len(cols))] for r in range(th)]


def fast_axis(t, c):
    r = t / c
    n, w = c, t
    if 0.3 < r < 3.0:
        n = t
    elif r < 0.1:
        n = c // 2
        if r < 0.025:
            n = c // 2 // 2
    elif r > 15.0:
        w = t // 2
    return n, w


def gray_chain(kernel, image, tw, th, fast):
    """The resampling chain of a gray image (no small-input rule needed)."""
    ih, iw = len(image), len(image[0])
    nx, ny, wx, wy = iw, ih, tw, th
    if fast:
        nx, wx = fast_axis(tw, iw)
        ny, wy = fast_axis(th, ih)
    if (nx, ny) != (iw, ih):
        image = nearest(image, nx, ny)
        if (nx, ny) == (tw, th):
            return image
    y_first = th != ih and len(image[0]) < wx
    if y_first:
        image = gray_y(kernel, image, wy)
        image = gray_x(kernel, image, wx)
    else:
        image = gray_x(kernel, image, wx)
        image = gray_y(kernel, image, wy)
    if (wx, wy) != (tw, th):
        image = nearest(image, tw, th)
    return image


def pattern(w, h):
    """A test image: diagonal ramps with a few hard edges."""
    return [[(x * 37 + y * 23 + (96 if (x // 5 + y // 4) % 2 else 0)) % 256 for x in range(w)]
            for y in range(h)]


def emit_list(name, values, ctype, fmt=str):
    body = ", ".join(fmt(v) for v in values)
    return f"inline const std::vector<{ctype}> {name} = {{{body}}};\n"


def float_literal(v):
    return repr(float(v)) + "f" if "e" in repr(float(v)) or "." in repr(float(v)) else repr(float(v)) + ".0f"


def main():
    out = []
    ramp = [i * 17 for i in range(16)]
    spikes = [0, 255, 0, 255, 10, 20, 30, 200, 255, 255, 0, 0, 128, 64, 32, 16]
    out.append(emit_list("kRamp", ramp, "int"))
    out.append(emit_list("kSpikes", spikes, "int"))
    names = {1: "Triangle", 5: "Lanczos3", 6: "Mitchell"}
    for signal_name, signal in (("Ramp", ramp), ("Spikes", spikes)):
        for kernel in (1, 6, 5):
            for size in (7, 40):
                out.append(emit_list(f"k{signal_name}{names[kernel]}To{size}",
                                     gray_line(kernel, signal, size), "int"))

    bits12 = [0, 4095, 0, 4095, 4095, 0, 0, 4095]
    out.append(emit_list("kData12", bits12, "int"))
    out.append(emit_list("kData12Lanczos3To20", data16_line(5, bits12, 20, 12), "int"))
    full16 = [65535, 0, 65535, 65535, 0, 0, 65535, 0]
    out.append(emit_list("kData16", full16, "int"))
    out.append(emit_list("kData16Lanczos3To20", data16_line(5, full16, 20, 16), "int"))

    floats = [5.0, 5.5, 0.0, 0.0, 0.0, 0.0, 7.0, 9.0, 0.0, 3.0, 4.0, 6.0, 0.0, 8.0, 1.0, 2.0]
    out.append(emit_list("kFloats", floats, "float", float_literal))
    for kernel in (1, 5):
        for size in (7, 37):
            for vertical in (False, True):
                out.append(emit_list(
                    f"kFloats{names[kernel]}To{size}{'Y' if vertical else 'X'}",
                    float_line(kernel, floats, size, 0.0, vertical), "float", float_literal))

    rgba = [(9, 9, 9, 0), (1, 1, 1, 0), (200, 100, 50, 255), (7, 7, 7, 0), (8, 8, 8, 0),
            (10, 20, 30, 255), (40, 50, 60, 128), (3, 3, 3, 0), (255, 0, 0, 255), (2, 2, 2, 0),
            (2, 2, 2, 0), (2, 2, 2, 0)]
    flat = lambda px: [c for p in px for c in p]
    out.append(emit_list("kRgba", flat(rgba), "int"))
    for kernel in (6, 1):
        for size in (5, 29):
            out.append(emit_list(f"kRgba{names[kernel]}To{size}", flat(rgba_line(kernel, rgba, size)),
                                 "int"))

    bits = [1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1]
    out.append(emit_list("kBits", bits, "int"))
    for kernel in (6, 5):
        for size in (13, 57):
            out.append(emit_list(f"kBits{names[kernel]}To{size}", bitonal_line(kernel, bits, size),
                                 "int"))

    out.append(emit_list("kShortColumn", [10, 200, 50], "int"))
    out.append(emit_list("kShortColumnMitchellTo10", gray_line(6, [10, 200, 50], 10), "int"))

    for (w, h, tw, th) in ((64, 48, 29, 21), (20, 15, 50, 40), (20, 16, 50, 40)):
        image = pattern(w, h)
        out.append(emit_list(f"kPattern{w}x{h}", [v for row in image for v in row], "int"))
        for fast in (False, True):
            result = gray_chain(6, image, tw, th, fast)
            out.append(emit_list(f"kPattern{w}x{h}To{tw}x{th}{'Fast' if fast else ''}",
                                 [v for row in result for v in row], "int"))

    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "ResampleReference.inc"), "w") as f:
        f.write("// Made by make_reference.py; do not edit.\n")
        f.write("#pragma once\n#include <vector>\nnamespace ResampleReference {\n")
        f.writelines(out)
        f.write("}  // namespace ResampleReference\n")


if __name__ == "__main__":
    main()
