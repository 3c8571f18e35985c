#!/usr/bin/python3
"""Draws Zorvel's pictures: the program icon, the Close button's glyph with its
greyed copy, their copies for denser screens (name@2x.png, name@3x.png), and the
larger icons for menus and software centres, and the Windows program's icon
file with the small pictures and the large drawing in one.

Run from anywhere: ./res/art/make-art.py. The PNGs it writes are committed, so
the build never needs PIL (Debian: python3-pil). The scalable icon,
packaging/icons/scalable/apps/org.zorvel.Zorvel.svg, is written by hand on the
same geometry as the large PNGs drawn here: change both together.
"""

import math
from pathlib import Path

from PIL import Image, ImageDraw

ROOT = Path(__file__).resolve().parents[2]
APP_ID = "org.zorvel.Zorvel"

# The sixteen colours of the classic 16-colour display, the palette of the
# small pictures.
VGA16 = {
    "black": (0, 0, 0),
    "maroon": (128, 0, 0),
    "green": (0, 128, 0),
    "olive": (128, 128, 0),
    "navy": (0, 0, 128),
    "purple": (128, 0, 128),
    "teal": (0, 128, 128),
    "grey": (128, 128, 128),
    "silver": (192, 192, 192),
    "red": (255, 0, 0),
    "lime": (0, 255, 0),
    "yellow": (255, 255, 0),
    "blue": (0, 0, 255),
    "fuchsia": (255, 0, 255),
    "aqua": (0, 255, 255),
    "white": (255, 255, 255),
}

# --- Small pictures, placed pixel by pixel ---------------------------------

# The program icon: the square itself, a black 3 by 3 grid on white with a
# green mark for the count in the middle of every cell.
ICON_16 = """
KKKKKKKKKKKKKKKK
K....K....K....K
K.GG.K.GG.K.GG.K
K.GG.K.GG.K.GG.K
K....K....K....K
KKKKKKKKKKKKKKKK
K....K....K....K
K.GG.K.GG.K.GG.K
K.GG.K.GG.K.GG.K
K....K....K....K
KKKKKKKKKKKKKKKK
K....K....K....K
K.GG.K.GG.K.GG.K
K.GG.K.GG.K.GG.K
K....K....K....K
KKKKKKKKKKKKKKKK
"""
ICON_16_COLOURS = {"K": "black", ".": "white", "G": "green"}

# The Close glyph: a door standing open into the light, under a small green
# exit sign. Transparent where '.'; the bottom row and the right columns stay
# free for the greyed copy's emboss.
CLOSE_18 = """
......GGGGGG......
......GWWWWG......
......GGGGGG......
..................
....KKKKKKKKKK....
....KWWWWWWWWK....
....KWWWWWWWDK....
....KWWWWWWDOK....
....KWWWWWDOOK....
....KWWWWWDOOK....
....KWWWWWDYOK....
....KWWWWWDOOK....
....KWWWWWDOOK....
....KWWWWWDOOK....
....KWWWWWDOOK....
....KWWWWWDOKK....
....KKKKKKKKKK....
..................
"""
CLOSE_COLOURS = {
    "K": "black",
    "G": "green",
    "W": "white",
    "D": "grey",
    "O": "olive",
    "Y": "yellow",
}


def parse(art, colours, size):
    rows = art.split()
    assert len(rows) == size and all(len(r) == size for r in rows), "bad art size"
    return [[colours.get(ch) for ch in row] for row in rows]


def save_palette_png(grid, path, transparent):
    """Writes a palette PNG holding only the colours used (at most 16),
    index 0 transparent when asked."""
    names = sorted({c for row in grid for c in row if c is not None})
    palette = ([(0, 0, 0)] if transparent else []) + [VGA16[n] for n in names]
    assert len(palette) <= 16, "more than 16 colours"
    index = {n: i + (1 if transparent else 0) for i, n in enumerate(names)}
    height, width = len(grid), len(grid[0])
    im = Image.new("P", (width, height), 0)
    im.putpalette([v for rgb in palette for v in rgb])
    for y, row in enumerate(grid):
        for x, c in enumerate(row):
            im.putpixel((x, y), 0 if c is None else index[c])
    path.parent.mkdir(parents=True, exist_ok=True)
    extra = {"transparency": 0} if transparent else {}
    im.save(path, optimize=False, bits=4, **extra)
    print("wrote", path.relative_to(ROOT))


# --- Copies for denser screens ----------------------------------------------
#
# A small picture on a screen with 2 or 3 device pixels to the pixel: every
# pixel repeated, so that it stays as sharp as it is. Qt finds them by name
# beside the picture the form description names.


def enlarged(grid, n):
    """The grid with every pixel repeated n times across and down."""
    return [[c for c in row for _ in range(n)] for row in grid for _ in range(n)]


def save_with_copies(grid, path, transparent):
    save_palette_png(grid, path, transparent)
    for n in (2, 3):
        save_palette_png(enlarged(grid, n), path.with_name("%s@%dx%s" % (path.stem, n, path.suffix)), transparent)


def greyed(grid):
    """The classic disabled look: the dark pixels of the shape in grey with a
    white copy 1 pixel down and right; light pixels drop out."""
    size = len(grid)

    def dark(c):
        if c is None:
            return False
        r, g, b = VGA16[c]
        return 0.299 * r + 0.587 * g + 0.114 * b < 160

    out = [[None] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if dark(grid[y][x]) and x + 1 < size and y + 1 < size:
                out[y + 1][x + 1] = "white"
    for y in range(size):
        for x in range(size):
            if dark(grid[y][x]):
                out[y][x] = "grey"
    return out


# --- Large icons, drawn from geometry ---------------------------------------
#
# Geometry on a 128-unit canvas, the same as the scalable SVG. A black 3 by 3
# grid on a white square; in each cell, in green, the count that the program
# shows for its own starting date 10.12.1978.

GRID_LO, GRID_HI, LINE = 8, 120, 6  # outer edges and line width of the grid
COUNTS = "530000213"
DIGIT_STROKE = 4.2
GREEN = VGA16["green"]

# Each digit in a 10 by 16 box: lines (x1, y1, x2, y2), arcs (cx, cy, r, from,
# to) with angles in degrees clockwise from 3 o'clock, ellipses (cx, cy, rx, ry).
DIGITS = {
    "0": [("ellipse", 5, 8, 4, 7)],
    "1": [("line", 2, 4, 5.5, 1), ("line", 5.5, 1, 5.5, 15)],
    "2": [("arc", 5, 5, 4, 195, 395), ("line", 8.28, 7.29, 1, 15), ("line", 1, 15, 9, 15)],
    "3": [("arc", 5, 4.5, 3.5, 200, 450), ("arc", 5, 11.5, 3.5, 270, 520)],
    "5": [
        ("line", 8.5, 1, 2.2, 1),
        ("line", 2.2, 1, 1.8, 7.3),
        ("arc", 5, 10.5, 4.5, 225, 510),
    ],
}


def cell_origin(i):
    step = (GRID_HI - GRID_LO - LINE) / 3
    return GRID_LO + LINE + i * step, step - LINE


def draw_large(size):
    ss = 8  # supersampling
    scale = size * ss / 128
    im = Image.new("RGBA", (size * ss, size * ss), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)

    def px(v):
        return v * scale

    d.rectangle([px(GRID_LO), px(GRID_LO), px(GRID_HI) - 1, px(GRID_HI) - 1], fill=(0, 0, 0, 255))
    for r in range(3):
        for c in range(3):
            x0, inner = cell_origin(c)
            y0, _ = cell_origin(r)
            d.rectangle([px(x0), px(y0), px(x0 + inner) - 1, px(y0 + inner) - 1], fill=(255, 255, 255, 255))
            digit_h = 20
            k = digit_h / 16
            dx = x0 + (inner - 10 * k) / 2
            dy = y0 + (inner - digit_h) / 2
            draw_digit(d, COUNTS[r * 3 + c], lambda x, y: (px(dx + x * k), px(dy + y * k)), px(DIGIT_STROKE))
    return im.resize((size, size), Image.LANCZOS)


def draw_digit(d, digit, at, width):
    colour = GREEN + (255,)
    half = width / 2

    def cap(x, y):
        d.ellipse([x - half, y - half, x + half, y + half], fill=colour)

    def polyline(points):
        d.line(points, fill=colour, width=round(width), joint="curve")
        cap(*points[0])
        cap(*points[-1])

    for shape in DIGITS[digit]:
        kind, *v = shape
        if kind == "line":
            polyline([at(v[0], v[1]), at(v[2], v[3])])
        elif kind == "arc":
            cx, cy, r, a0, a1 = v
            n = max(8, int(abs(a1 - a0) / 4))
            pts = [
                at(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)), cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
                for i in range(n + 1)
            ]
            polyline(pts)
        elif kind == "ellipse":
            cx, cy, rx, ry = v
            pts = [at(cx + rx * math.cos(t * math.pi / 36), cy + ry * math.sin(t * math.pi / 36)) for t in range(73)]
            d.line(pts, fill=colour, width=round(width), joint="curve")


def main():
    icon = parse(ICON_16, ICON_16_COLOURS, 16)
    save_with_copies(icon, ROOT / "res" / "zorvel.png", transparent=False)
    close = parse(CLOSE_18, CLOSE_COLOURS, 18)
    save_with_copies(close, ROOT / "res" / "close.png", transparent=True)
    save_with_copies(greyed(close), ROOT / "res" / "close-disabled.png", transparent=True)
    for size in (48, 128):
        path = ROOT / "packaging" / "icons" / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        draw_large(size).save(path, optimize=True)
        print("wrote", path.relative_to(ROOT))
    # Windows takes the size it shows from the icon file: the 16-colour
    # picture at 16 and 32 px (title bar, taskbar), the drawing at 48 and 256
    # (Explorer, the Start menu, the list of installed programs).
    path = ROOT / "packaging" / "windows" / "zorvel.ico"
    path.parent.mkdir(parents=True, exist_ok=True)
    small = [Image.open(ROOT / "res" / name).convert("RGBA") for name in ("zorvel.png", "zorvel@2x.png")]
    large = [draw_large(size) for size in (48, 256)]
    large[1].save(path, format="ICO", sizes=[(16, 16), (32, 32), (48, 48), (256, 256)],
                  append_images=small + large[:1])
    print("wrote", path.relative_to(ROOT))


if __name__ == "__main__":
    main()
