#!/usr/bin/env python3
"""Draws the application icon: a 32 x 32, 16-colour grey gear wheel, as XPM."""
import math
import sys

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


def inside_gear_point(px, py):
    dx, dy = px - 16.0, py - 16.0
    r = math.hypot(dx, dy)
    # Distance from the nearest tooth's centre line, in tooth periods (0 to 0.5).
    phase = (math.atan2(dy, dx) / (2 * math.pi) * TEETH + 0.5) % 1.0
    off_centre = abs(phase - 0.5)
    # Teeth taper: wide at the root circle, narrower at the tip.
    tooth = r <= 11.0 or (r <= 15.0 and off_centre <= 0.26 - 0.08 * (r - 11.0) / 4.0)
    return r >= 4.5 and tooth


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


def main():
    rows = ["".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    out = ["/* XPM */", "static const char* const mainicon_xpm[] = {",
           f'"{SIZE} {SIZE} {len(PALETTE)} 1",']
    out += [f'"{key} c {value}",' for key, value in PALETTE.items()]
    out += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};"]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
