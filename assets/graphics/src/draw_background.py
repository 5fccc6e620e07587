"""Draws background.png, the built-in menu background: 240 x 160 pixels, at most 256 colours.

A night sky over a range of mountains, a moon and stars, the name "FALDRANE" across the top in
large gold letters, and a darkened panel over the lower two-thirds where the menu lists the
titles (six rows of 16 pixels, from y = 51 to 146, between its position and hint lines). The sky is dithered between
neighbouring GBA colour levels with a 4 x 4 ordered pattern, which keeps it smooth and still
compresses well.

Run: python3 -B draw_background.py  (writes background.png beside this script,
or into the folder given as its argument)
"""

import math
import os
import sys
import random

from pixelfont import bitmap, grow, outline, to555, write_indexed_png

W, H = 240, 160
PANEL = (6, 42, 233, 157)  # left, top, right, bottom (inclusive)
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def dithered(rgb, x, y):
    """rgb (floats, 0..255) put on the GBA's 32 levels per channel with ordered dithering."""
    threshold = (BAYER[y % 4][x % 4] + 0.5) / 16
    out = []
    for v in rgb:
        level = max(0.0, min(31.0, v * 31 / 255))
        base = int(level)
        if level - base > threshold and base < 31:
            base += 1
        out.append((base << 3) | (base >> 2))
    return tuple(out)


def sky(y):
    stops = [(0, (8, 10, 36)), (70, (34, 26, 84)), (120, (92, 46, 104)), (160, (170, 86, 90))]
    for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
        if y <= y1:
            return lerp(c0, c1, (y - y0) / (y1 - y0))
    return stops[-1][1]


def ridge(x, base, parts):
    return base + sum(a * math.sin(x * f + p) for a, f, p in parts)


def main():
    img = [[(0, 0, 0)] * W for _ in range(H)]
    # sky
    for y in range(H):
        c = sky(y)
        for x in range(W):
            img[y][x] = dithered(c, x, y)
    # moon with a soft halo, upper right
    mx, my = 227, 13
    for y in range(0, 40):
        for x in range(196, W):
            d = math.hypot(x - mx, y - my)
            if d < 8:
                shade = 1.0 - 0.3 * max(0.0, (x - mx + 3) / 11)
                img[y][x] = to555(tuple(int(v * shade) for v in (250, 244, 214)))
            elif d < 18:
                glow = (18 - d) / 10 * 0.35
                base = sky(y)
                img[y][x] = dithered(lerp(base, (200, 190, 230), glow), x, y)
    # stars
    rng = random.Random(1996)
    for _ in range(70):
        x, y = rng.randrange(W), rng.randrange(H - 40)
        if math.hypot(x - mx, y - my) < 20:
            continue
        bright = rng.choice([(255, 255, 255), (200, 210, 255), (150, 150, 200)])
        img[y][x] = to555(bright)
        if bright[0] == 255 and rng.random() < 0.3:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= x + dx < W and 0 <= y + dy < H:
                    img[y + dy][x + dx] = to555((120, 120, 180))
    # two ranges of mountains
    far = [(9, 0.031, 0.4), (5, 0.083, 1.9), (2, 0.21, 0.2)]
    near = [(8, 0.022, 2.5), (6, 0.057, 0.7), (3, 0.15, 1.1)]
    for x in range(W):
        top_far = int(ridge(x, 112, far))
        top_near = int(ridge(x, 132, near))
        for y in range(H):
            if y >= top_near:
                t = (y - top_near) / max(1, H - top_near)
                img[y][x] = to555(lerp((30, 20, 52), (14, 10, 28), t))
            elif y >= top_far:
                edge = y - top_far < 2
                img[y][x] = to555((96, 64, 120) if edge else (56, 38, 86))
    # the panel for the menu: what lies behind it, darkened, inside a thin frame
    left, top, right, bottom = PANEL
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            corner = (x in (left, right) and y in (top, bottom))
            if corner:
                continue
            if x in (left, right) or y in (top, bottom):
                img[y][x] = to555((132, 140, 206))
            else:
                r, g, b = img[y][x]
                img[y][x] = to555((r * 0.38 + 4, g * 0.38 + 4, b * 0.38 + 14))
    # the name, letters 4 x 7 = 20 x 28, 23 apart, with an outline and a shadow
    name = "FALDRANE"
    scale_steps = 2
    mask = [[0] * W for _ in range(H)]
    x0, y0 = (W - (len(name) * 23 - 3)) // 2 - 6, 7
    for i, ch in enumerate(name):
        big = grow(bitmap(ch), scale_steps)
        for y, row in enumerate(big):
            for x, v in enumerate(row):
                if v:
                    mask[y0 + y][x0 + i * 23 + x] = 1
    for y in range(H):
        for x in range(W):
            if mask[y][x] and y + 3 < H and x + 3 < W:
                img[y + 3][x + 3] = to555((12, 8, 30))
    for x, y in outline(mask, W, H, 2):
        img[y][x] = to555((20, 12, 44))
    fill = [(255, 252, 230), (255, 236, 160), (250, 204, 96), (232, 160, 56), (200, 116, 40)]
    for y in range(H):
        for x in range(W):
            if mask[y][x]:
                t = (y - y0) / 28
                c = fill[min(len(fill) - 1, int(t * len(fill)))]
                # a highlight along the letters' top edges
                if y > 0 and not mask[y - 1][x]:
                    c = (255, 255, 255)
                img[y][x] = to555(c)

    palette, index_of, pixels = [], {}, bytearray()
    for y in range(H):
        for x in range(W):
            c = img[y][x]
            if c not in index_of:
                index_of[c] = len(palette)
                palette.append(c)
            pixels.append(index_of[c])
    if len(palette) > 256:
        raise SystemExit(f"background has {len(palette)} colours, more than 256")
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_indexed_png(os.path.join(here, "background.png"), W, H, pixels, palette)
    print(f"background.png: {len(palette)} colours")


if __name__ == "__main__":
    main()
