"""Draws font.png, the glyph sheet of the built-in font: 16 x 8 cells of 16 x 16 pixels for the
character codes 32 to 159, code 32 top left. Upper-case letters, digits and punctuation have
glyphs; the lower-case codes and 127 to 159 stay blank, since the menu shows titles in upper case.

Each glyph is a 5 x 7 letter doubled with Scale2x (10 x 14), filled with a light-to-gold
gradient and ringed by a dark outline so that it reads on any part of the background.

Run: python3 -B draw_font.py  (writes font.png beside this script,
or into the folder given as its argument)
"""

import os
import sys

from pixelfont import GLYPHS, bitmap, outline, scale2x, to555, write_indexed_png

# font.pal: 0 transparent, 1 outline, 2 shadow, 3..6 the fill from top to bottom.
PALETTE = [to555(c) for c in [
    (255, 0, 255),    # 0: transparent (never shown)
    (16, 16, 40),     # 1: outline
    (40, 32, 72),     # 2: drop shadow
    (255, 255, 255),  # 3: fill, top
    (255, 247, 206),  # 4
    (255, 222, 132),  # 5
    (239, 181, 66),   # 6: fill, bottom
]] + [(0, 0, 0)] * 9

CELL = 16
LEFT, TOP = 3, 1  # where the 10 x 14 letter sits in its cell


def fill_colour(y):
    """The fill index for row y (0..13) of the enlarged letter."""
    return 3 + min(3, y * 4 // 14)


def draw_glyph(char):
    cell = [[0] * CELL for _ in range(CELL)]
    big = scale2x(bitmap(char))
    mask = [[0] * CELL for _ in range(CELL)]
    for y, row in enumerate(big):
        for x, v in enumerate(row):
            if v:
                mask[TOP + y][LEFT + x] = 1
    # shadow one pixel down and right, under the outline
    for y in range(CELL):
        for x in range(CELL):
            if mask[y][x] and x + 2 < CELL and y + 2 < CELL:
                cell[y + 2][x + 2] = 2
    for x, y in outline(mask, CELL, CELL):
        cell[y][x] = 1
    for y in range(CELL):
        for x in range(CELL):
            if mask[y][x]:
                cell[y][x] = fill_colour(y - TOP)
    return cell


def main():
    width, height = 16 * CELL, 8 * CELL
    pixels = bytearray(width * height)
    for code in range(32, 160):
        char = chr(code)
        if char not in GLYPHS:
            continue
        glyph = draw_glyph(char)
        x0 = (code - 32) % 16 * CELL
        y0 = (code - 32) // 16 * CELL
        for y in range(CELL):
            for x in range(CELL):
                pixels[(y0 + y) * width + x0 + x] = glyph[y][x]
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_indexed_png(os.path.join(here, "font.png"), width, height, pixels, PALETTE,
                      transparent_first=True)


if __name__ == "__main__":
    main()
