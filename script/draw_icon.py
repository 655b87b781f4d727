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


def inside_gear(x, y):
    dx, dy = x - 15.5, y - 15.5
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    # A tooth where the angle falls in the first 45 % of each tooth period.
    phase = (angle / (2 * math.pi) * TEETH) % 1.0
    outer = 15.0 if phase < 0.45 else 11.5
    return 4.0 <= r <= outer


def pixel(x, y):
    if not inside_gear(x, y):
        return "."
    if not all(inside_gear(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return "k"
    # Light from the top left: shade by the direction from the centre.
    dx, dy = x - 15.5, y - 15.5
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
