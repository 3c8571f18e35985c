"""The program on a dense desktop: the X resource Xft.dpi (192 for 200 %, 144
for 150 %, from ZORVEL_E2E_DPI) set before the program starts, as GNOME and KDE
do. The window keeps its layout in its own pixels and grows by the desktop's
scale, its message boxes and tooltips by the same; the square is drawn at the
screen's resolution, and clicks on it select what they select at 96 dpi.
Screen readers are told every place in the screen's device pixels: the
window's, the controls' and the cells' extents against what is drawn, and the
accessible at each cell's drawn middle."""

import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_e2e import (BLACK, GREEN, GRID_X, GRID_Y, IMAGE_SIZE, INITIAL_ARRIVAL, OLIVE, WHITE,  # noqa: E402
                        ProgramTest, Zorvel, active_window, extents, has_state, key, main, move_mouse, park_mouse,
                        pyatspi, run, screenshot, set_dpi, wait_for)
from test_cells import READING  # noqa: E402

DPI = int(os.environ.get("ZORVEL_E2E_DPI", "192"))
SCALE = DPI / 96
WINDOW_SIZE = (441, 180)


def geometry(wid):
    """(x, y, width, height) of an X window's client area in device pixels
    (xwininfo's, which unlike xdotool's leaves out the window manager's frame)."""
    values = {}
    for line in run("xwininfo", "-id", wid).stdout.splitlines():
        name, _, value = line.strip().partition(":")
        values[name] = value.strip()
    return tuple(int(values[n]) for n in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def device(n):
    """Where a pixel's device pixels begin."""
    return math.floor(n * SCALE)


PEN = max(1, round(SCALE + 1e-9))  # device pixels across a grid line


def colours(picture, box=None):
    region = picture.crop(box) if box else picture
    return {c for _, c in region.getcolors(region.size[0] * region.size[1])}


class Placed:
    """Where the window and its controls stand on the screen, in device pixels:
    the window's client area as the X server has it, the controls as screen
    readers are told."""

    def __init__(self, z):
        self.z = z
        self.wid = active_window()

    @property
    def client(self):
        return geometry(self.wid)

    def image_origin(self):
        x, y, _, _ = extents(self.z.image)
        return x, y

    def centre(self, acc):
        x, y, w, h = extents(acc)
        return (x + w // 2, y + h // 2)


def about_box_size(z):
    """The About box's client area in device pixels, while it is up."""
    key("alt+Cyrillic_o")
    alert = z.wait_alert()
    size = geometry(active_window())[2:]
    z.answer(alert)
    wait_for(lambda: has_state(z.window, pyatspi.STATE_ACTIVE), "the main window to be active again")
    return size


def tooltip_size(z, placed):
    """The tooltip of bnRun in device pixels, shown by resting the mouse on it."""
    park_mouse()
    wait_for(lambda: not z.tooltips(), "no tooltip before the mouse moves", 15)
    move_mouse(*placed.centre(z["bnRun"]))
    wait_for(lambda: z.tooltips(), "the tooltip of bnRun")
    own = {placed.wid}
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(z.proc.pid), check=False).stdout.split():
        if wid not in own:
            size = geometry(wid)[2:]
            park_mouse()
            return size
    raise AssertionError("no tooltip window")


class ScaleTest(ProgramTest):
    @classmethod
    def setUpClass(cls):
        # What the boxes measure at 96 dpi, the design size.
        set_dpi(96)
        park_mouse()
        z = Zorvel()
        try:
            placed = Placed(z)
            cls.unscaled = {"window": placed.client[2:], "box": about_box_size(z),
                            "tooltip": tooltip_size(z, placed)}
        finally:
            z.stop()
        set_dpi(DPI)

    @classmethod
    def tearDownClass(cls):
        set_dpi(96)

    def setUp(self):
        super().setUp()
        self.placed = Placed(self.z)

    def assertScaled(self, size, unscaled, what, slack=2):
        expected = tuple(v * SCALE for v in unscaled)
        self.assertTrue(all(abs(a - e) <= slack for a, e in zip(size, expected)),
                        "%s is %r device pixels, not about %r" % (what, size, expected))

    def test_window_boxes_and_tooltips_share_one_scale(self):
        self.assertEqual(self.unscaled["window"], WINDOW_SIZE)
        self.assertEqual(self.placed.client[2:], tuple(round(v * SCALE + 1e-9) for v in WINDOW_SIZE))
        self.assertScaled(about_box_size(self.z), self.unscaled["box"], "the About box")
        self.assertScaled(tooltip_size(self.z, self.placed), self.unscaled["tooltip"], "the tooltip")

    def picture(self):
        park_mouse()
        wait_for(lambda: not self.z.tooltips(), "no tooltip on the screen", timeout=15)
        ix, iy = self.placed.image_origin()
        w, h = (round(v * SCALE + 1e-9) for v in IMAGE_SIZE)
        return screenshot().crop((ix, iy, ix + w, iy + h))

    def assertGrid(self, picture):
        w, h = picture.size
        for x in GRID_X:
            self.assertEqual(colours(picture, (device(x), 0, device(x) + PEN, h)), {BLACK}, "line x = %d" % x)
            if x + 1 < IMAGE_SIZE[0]:
                self.assertIn(WHITE, colours(picture, (device(x) + PEN, 0, device(x) + PEN + 1, h)),
                              "line x = %d is wider" % x)
        for y in GRID_Y:
            self.assertEqual(colours(picture, (0, device(y), w, device(y) + PEN)), {BLACK}, "line y = %d" % y)
            if y + 1 < IMAGE_SIZE[1]:
                self.assertIn(WHITE, colours(picture, (0, device(y) + PEN, w, device(y) + PEN + 1)),
                              "line y = %d is wider" % y)

    def test_square_at_the_screens_resolution(self):
        z = self.z
        empty = self.picture()
        self.assertEqual(colours(empty), {BLACK, WHITE, OLIVE})
        self.assertGrid(empty)
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        drawn = wait_for(lambda: (lambda p: p if colours(p) != colours(empty) else None)(self.picture()),
                         "the counts on the screen")
        self.assertEqual(colours(drawn), {BLACK, WHITE, OLIVE, GREEN})
        self.assertGrid(drawn)
        # The 35-point "5" of cell 1 stands as tall as the scale makes it.
        greens = [y for y in range(device(56)) for x in range(device(69)) if drawn.getpixel((x, y)) == GREEN]
        self.assertGreater(max(greens) - min(greens) + 1, 25 * SCALE)

    def test_extents_are_where_things_are_drawn(self):
        z = self.z
        self.assertEqual(extents(z.window), self.placed.client)
        shot = screenshot()
        background = shot.getpixel((self.placed.client[0] + 2, self.placed.client[1] + 2))
        # Fields and buttons: their frames' outermost device pixels are the
        # first and the last of their extents.
        for name in ("edDay", "edMonth", "edYear", "bnRun", "bnAbout", "bbClose"):
            with self.subTest(control=name):
                self.assertFramed(shot, z[name], background)
        # The square: its grid lines frame every cell's extents, and the
        # accessible at the middle of each cell as drawn is that cell.
        ix, iy, iw, ih = extents(z.image)
        self.assertEqual((iw, ih), tuple(math.floor(v * SCALE + 0.5 + 1e-9) for v in IMAGE_SIZE))
        self.assertEqual(shot.getpixel((ix - 1, iy + 20)), background)
        cells = [c for c in z.image if c is not None]
        self.assertEqual(len(cells), 9)
        for index, cell in enumerate(cells):
            row, col = divmod(index, 3)
            left, right = device(GRID_X[col]), device(GRID_X[col + 1])
            top, bottom = device(GRID_Y[row]), device(GRID_Y[row + 1])
            with self.subTest(cell=index + 1):
                x, y, w, h = extents(cell)
                self.assertEqual((x - ix, y - iy), (left, top))
                # The extents reach up to the line that closes the cell.
                self.assertEqual((x + w - ix, y + h - iy), (right, bottom))
                for px, py in ((x, y + h // 2), (x + w, y + h // 2), (x + w // 2, y), (x + w // 2, y + h)):
                    self.assertEqual(shot.getpixel((px, py)), BLACK, "grid line at %r" % ((px, py),))
                middle = (ix + (left + PEN + right) // 2, iy + (top + PEN + bottom) // 2)
                for target in (z.window, z.image):
                    hit = target.queryComponent().getAccessibleAtPoint(*middle, pyatspi.DESKTOP_COORDS)
                    self.assertEqual(hit.name if hit else None, cell.name, middle)

        # A message box: its client area, and its OK button's frame.
        key("alt+Cyrillic_o")
        alert = z.wait_alert()
        self.assertEqual(extents(alert.acc), geometry(active_window()))
        shot = screenshot()
        # The default button's frame stands up to a pixel of the box's own inside.
        ok = alert.buttons[0]
        ox, oy, _, _ = extents(ok)
        self.assertFramed(shot, ok, shot.getpixel((ox - 3, oy - 3)), inset=2 * math.ceil(SCALE))
        z.answer(alert)

    def assertFramed(self, shot, acc, background, inset=1):
        """The control's drawn frame reaches the edges of its extents: within
        inset device pixels inside each edge something is drawn, and nothing
        just outside. Where a far edge falls inside a device pixel, Qt 6.8's
        styles leave that pixel out of the frame (Qt 6.4's draw it), though
        the widget covers it, as the picture shows: one more there."""
        x, y, w, h = extents(acc)
        mx, my = x + w // 2, y + h // 2
        far = inset + (0 if SCALE.is_integer() else 1)
        for edge, step, outside, depth in (((x, my), (1, 0), (x - 1, my), inset),
                                           ((x + w - 1, my), (-1, 0), (x + w, my), far),
                                           ((mx, y), (0, 1), (mx, y - 1), inset),
                                           ((mx, y + h - 1), (0, -1), (mx, y + h), far)):
            inside = [(edge[0] + i * step[0], edge[1] + i * step[1]) for i in range(depth)]
            self.assertTrue(any(shot.getpixel(p) != background for p in inside),
                            "%r: nothing drawn at %r" % (acc.name, inside))
            self.assertEqual(shot.getpixel(outside), background, "%r: drawn at %r" % (acc.name, outside))

    def test_clicks_on_cells(self):
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        ix, iy = self.placed.image_origin()
        # Device pixels: in cells, and the first and the last of a line's. At a
        # scale such as 1.5 a line's last device pixel lies over the next pixel.
        last = PEN - 1 if SCALE.is_integer() else 0
        points = [
            ((device(30), device(20)), [1]),
            ((device(207), device(168)), [9]),
            ((device(69), device(20)), []),
            ((device(69) + last, device(20)), []),
            ((device(70) + last, device(20)), [2]),
            ((device(100), device(112) + last), [5, 8]),
            ((device(138), device(56)), [2, 3, 5, 6]),
        ]
        for (x, y), cells in points:
            with self.subTest(device_point=(x, y)):
                move_mouse(ix + x, iy + y, "click", 1)
                self.assertBoxes([READING[c] for c in cells])


if __name__ == "__main__":
    main()
