#!/usr/bin/env python3
"""Draws the application icon, a grey gear wheel: 32 x 32 pixels in 16 colours as XPM,
with --svg the same outline as a scalable SVG for today's desktops, with --png SIZE
that outline smoothly at SIZE x SIZE pixels, or with --ico a Windows icon of the
32 x 32 picture, a 16 x 16 one reduced from it, and the outline at 24, 48 and 256."""
import math
import struct
import sys
import zlib

SIZE = 32
TEETH = 8
# Grey ramp from dark to light, plus black for the outline; "." is transparent.
PALETTE = {
    ".": "None",
    "k": "#000000",
    "1": "#404040",
    "2": "#606060",
    "3": "#808080",
    "4": "#A0A0A0",
    "5": "#C0C0C0",
    "6": "#E0E0E0",
    "7": "#FFFFFF",
}
SHADES = "1234567"


HOLE, ROOT, TIP = 4.5, 11.0, 15.0
# Half a tooth's width, in tooth periods, at the root circle and at the tip.
ROOT_HALF_WIDTH, TIP_HALF_WIDTH = 0.26, 0.18


def off_centre(angle):
    """Distance from the nearest tooth's centre line, in tooth periods (0 to 0.5)."""
    phase = (angle / (2 * math.pi) * TEETH + 0.5) % 1.0
    return abs(phase - 0.5)


def outline_radius(angle):
    """The gear's edge in one direction. Teeth taper: wide at the root circle, narrower at the tip."""
    taper = (ROOT_HALF_WIDTH - off_centre(angle)) / (ROOT_HALF_WIDTH - TIP_HALF_WIDTH)
    return ROOT + (TIP - ROOT) * min(1.0, max(0.0, taper))


def inside_gear_point(px, py):
    dx, dy = px - 16.0, py - 16.0
    r = math.hypot(dx, dy)
    return HOLE <= r <= outline_radius(math.atan2(dy, dx))


def inside_gear(x, y):
    # A pixel belongs to the gear when most of a 4 x 4 grid of points in it does.
    hits = sum(inside_gear_point(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
    return hits >= 8


def pixel(x, y):
    if not inside_gear(x, y):
        return "."
    if not all(inside_gear(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return "k"
    # Light from the top left: shade by the direction from the centre.
    dx, dy = x + 0.5 - 16.0, y + 0.5 - 16.0
    light = -(dx + dy) / (math.hypot(dx, dy) * math.sqrt(2) or 1)
    return SHADES[min(len(SHADES) - 1, int((light + 1) / 2 * len(SHADES)))]


def svg():
    steps = TEETH * 64
    points = []
    for step in range(steps):
        angle = 2 * math.pi * step / steps
        r = outline_radius(angle)
        points.append(f"{16 + r * math.cos(angle):.3f},{16 + r * math.sin(angle):.3f}")
    hole = f"M {16 + HOLE},16 a {HOLE},{HOLE} 0 1,0 {-2 * HOLE},0 a {HOLE},{HOLE} 0 1,0 {2 * HOLE},0 Z"
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
        '  <defs>',
        '    <linearGradient id="light" x1="0" y1="0" x2="1" y2="1">',
        f'      <stop offset="0" stop-color="{PALETTE["7"]}"/>',
        f'      <stop offset="1" stop-color="{PALETTE["1"]}"/>',
        '    </linearGradient>',
        '  </defs>',
        f'  <path fill="url(#light)" fill-rule="evenodd" stroke="{PALETTE["k"]}" stroke-width="0.8"',
        f'        stroke-linejoin="round" d="M {" L ".join(points)} Z {hole}"/>',
        '</svg>',
    ]) + "\n"


def xpm():
    rows = ["".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    out = ["/* XPM */", "static const char* const mainicon_xpm[] = {",
           f'"{SIZE} {SIZE} {len(PALETTE)} 1",']
    out += [f'"{key} c {value}",' for key, value in PALETTE.items()]
    out += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};"]
    return "\n".join(out) + "\n"


def rgba_rows():
    """The 32 x 32 picture as rows of (red, green, blue, alpha)."""
    def colour(key):
        if key == ".":
            return (0, 0, 0, 0)
        value = PALETTE[key]
        return (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
    return [[colour(pixel(x, y)) for x in range(SIZE)] for y in range(SIZE)]


def halved(rows):
    """Each 2 x 2 block as one pixel: colours weighted by their alpha."""
    out = []
    for y in range(0, len(rows), 2):
        row = []
        for x in range(0, len(rows[0]), 2):
            block = [rows[y + j][x + i] for j in (0, 1) for i in (0, 1)]
            alpha = sum(p[3] for p in block)
            if alpha < 2 * 255:
                row.append((0, 0, 0, 0))
                continue
            row.append(tuple(round(sum(p[c] * p[3] for p in block) / alpha) for c in range(3)) + (255,))
        out.append(row)
    return out


def ico_image(rows):
    """One icon image: a 32-bit bottom-up DIB and its AND mask (1 where transparent)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row_bytes = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (mask_row_bytes * 8 - 1 - x)
        mask += bits.to_bytes(mask_row_bytes, "big")
    return header + colours + mask


def ico():
    """The 32 x 32 picture and a 16 x 16 one reduced from it; the outline at
    24, 48 and 256 pixels (the largest as PNG, as Windows keeps it)."""
    large = rgba_rows()
    images = [(16, ico_image(halved(large))), (24, ico_image(smooth_rgba_rows(24))), (32, ico_image(large)),
              (48, ico_image(smooth_rgba_rows(48))), (256, png(256))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        # A size of 256 is written as 0.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(image for _, image in images)


STROKE = 0.8


def smooth_rgba_rows(size):
    """The SVG's picture at size x size pixels: its light-to-dark diagonal, its
    outline and its hole, each pixel from a grid of samples for smooth edges."""
    grid = max(2, 256 // size)
    n = size * grid
    unit = SIZE / n
    inside = [[inside_gear_point((i + 0.5) * unit, (j + 0.5) * unit) for i in range(n)] for j in range(n)]
    reach = max(1, round(STROKE / unit))

    def on_outline(i, j):
        return any(not (0 <= i + di < n and 0 <= j + dj < n and inside[j + dj][i + di])
                   for di, dj in ((reach, 0), (-reach, 0), (0, reach), (0, -reach)))

    top, bottom = PALETTE["7"], PALETTE["1"]
    ends = [tuple(int(c[k:k + 2], 16) for k in (1, 3, 5)) for c in (top, bottom)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            samples = []
            for j in range(y * grid, (y + 1) * grid):
                for i in range(x * grid, (x + 1) * grid):
                    if not inside[j][i]:
                        continue
                    if on_outline(i, j):
                        samples.append((0, 0, 0))
                    else:
                        t = min(1.0, max(0.0, ((i + j) * unit / 2 - 1) / (SIZE - 2)))
                        samples.append(tuple(a + (b - a) * t for a, b in zip(*ends)))
            if not samples:
                row.append((0, 0, 0, 0))
                continue
            colour = tuple(round(sum(s[c] for s in samples) / len(samples)) for c in range(3))
            row.append(colour + (round(255 * len(samples) / grid ** 2),))
        rows.append(row)
    return rows


def png(size):
    rows = smooth_rgba_rows(size)
    raw = b"".join(b"\0" + bytes(v for pixel_ in row for v in pixel_) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if sys.argv[1:] == ["--ico"]:
        sys.stdout.buffer.write(ico())
    elif len(sys.argv) == 3 and sys.argv[1] == "--png" and sys.argv[2].isdigit():
        sys.stdout.buffer.write(png(int(sys.argv[2])))
    else:
        sys.stdout.write(svg() if sys.argv[1:] == ["--svg"] else xpm())
