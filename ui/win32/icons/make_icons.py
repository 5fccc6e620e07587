#!/usr/bin/env python3
"""Draws the three 16-colour icons of the window and writes them as .ico files.

Run from this folder: python3 make_icons.py. The drawings are plain shapes on a pixel grid;
the output is committed, so the build needs no Python.
"""
import struct

# The standard 16-colour palette, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, \
    MAGENTA, CYAN, WHITE = range(16)
CLEAR = None


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[CLEAR] * size for _ in range(size)]

    def set(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.size):
            for x in range(self.size):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            for d in range(width):
                self.set(x + d, y, c)


def handheld(size):
    """A landscape handheld console: body, screen, cross pad, two buttons."""
    s = size / 32
    cv = Canvas(size)
    sc = lambda v: int(round(v * s))
    cv.rect(sc(1), sc(8), sc(30), sc(24), PURPLE)
    cv.frame(sc(1), sc(8), sc(30), sc(24), BLACK)
    cv.set(sc(1), sc(8), CLEAR)
    cv.set(sc(30), sc(8), CLEAR)
    cv.set(sc(1), sc(24), CLEAR)
    cv.set(sc(30), sc(24), CLEAR)
    cv.rect(sc(9), sc(10), sc(22), sc(21), BLACK)
    cv.rect(sc(10), sc(11), sc(21), sc(20), GREEN)
    cv.rect(sc(11), sc(12), sc(14), sc(14), LIME)
    # cross pad
    cv.rect(sc(3), sc(15), sc(7), sc(16), BLACK)
    cv.rect(sc(4) + (size == 32) * 0, sc(13), sc(5) + (size == 32), sc(18), BLACK)
    # buttons
    if size >= 32:
        cv.disc(26, 14, 1.6, RED)
        cv.disc(24, 18, 1.6, RED)
    else:
        cv.set(13, 7, RED)
        cv.set(12, 9, RED)
    # shoulder highlight
    cv.rect(sc(3), sc(9), sc(28), sc(9), MAGENTA)
    return cv


def add_picture():
    """An opening folder with a green arrow going into it, in the top-left 16 x 16 pixels."""
    cv = Canvas(32)
    # back of the folder with its tab
    cv.rect(1, 5, 5, 5, OLIVE)
    cv.rect(1, 6, 12, 13, OLIVE)
    cv.rect(2, 7, 11, 12, YELLOW)
    # opened front flap, slanted
    for i, y in enumerate(range(9, 14)):
        cv.rect(3 + (4 - i) // 2, y, 14 - i // 2, y, YELLOW)
        cv.set(2 + (4 - i) // 2, y, OLIVE)
        cv.set(15 - i // 2, y, OLIVE)
    cv.rect(2, 14, 13, 14, OLIVE)
    cv.rect(5, 8, 14, 8, OLIVE)
    # arrow pointing down into the folder
    cv.rect(10, 0, 11, 4, GREEN)
    cv.rect(8, 4, 13, 4, GREEN)
    cv.rect(9, 5, 12, 5, GREEN)
    cv.rect(10, 6, 11, 6, GREEN)
    return cv


def remove_picture():
    """A dark red cross in the top-left 16 x 16 pixels."""
    cv = Canvas(32)
    for i in range(12):
        for d in range(3):
            cv.set(2 + i + d - 1, 2 + i, MAROON)
            cv.set(13 - i + d - 1, 2 + i, MAROON)
    return cv


def image_bytes(cv):
    """BITMAPINFOHEADER, palette, 4-bit colour rows and the 1-bit mask, both bottom-up."""
    n = cv.size
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    colour = bytearray()
    mask = bytearray()
    colour_row = (n * 4 + 31) // 32 * 4
    mask_row = (n + 31) // 32 * 4
    for y in reversed(range(n)):
        row = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x in range(n):
            c = cv.px[y][x]
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
                c = 0
            row[x // 2] |= c << (4 if x % 2 == 0 else 0)
        colour += row
        mask += bits
    return header + palette + bytes(colour) + bytes(mask)


def write_icon(path, canvases):
    images = [image_bytes(cv) for cv in canvases]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for cv, data in zip(canvases, images):
        out += struct.pack('<BBBBHHII', cv.size % 256, cv.size % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    write_icon('main.ico', [handheld(32), handheld(16)])
    write_icon('add.ico', [add_picture()])
    write_icon('remove.ico', [remove_picture()])
