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

from oracle import (ABOUT_KEY, BACKGROUND, BUTTONS, CELLS, COUNT, COUNT_HEIGHT, FIELDS, GRID, GRID_X,  # noqa: E402
                    GRID_Y, IMAGE_SIZE, NUMBER, WINDOW_SIZE, cell_box, cells_at, readings, row_col)
from zorvel_e2e import (ProgramTest, Zorvel, active_window, centre, client_geometry, colours, extents,  # noqa: E402
                        key, main, move_mouse, park_mouse, pyatspi, run, screenshot, set_dpi, wait_for)

DPI = int(os.environ.get("ZORVEL_E2E_DPI", "192"))
SCALE = DPI / 96


def device(n):
    """Where a pixel's device pixels begin."""
    return math.floor(n * SCALE)


def scaled(size):
    """A size in the window's own pixels as it is drawn on the screen."""
    return tuple(round(v * SCALE + 1e-9) for v in size)


PEN = max(1, round(SCALE + 1e-9))  # device pixels across a grid line


def about_box_size(z):
    """The About box's client area in device pixels, while it is up."""
    key(ABOUT_KEY)
    alert = z.wait_alert()
    size = client_geometry(active_window())[2:]
    z.answer(alert)
    z.wait_window_active()
    return size


def tooltip_size(z, main_window):
    """The tooltip of bnRun in device pixels, shown by resting the mouse on it."""
    own = {main_window}
    z.rest_mouse_on(*centre(z["bnRun"]))
    wait_for(lambda: z.tooltips(), "the tooltip of bnRun")
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(z.proc.pid), check=False).stdout.split():
        if wid not in own:
            size = client_geometry(wid)[2:]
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
            wid = active_window()
            cls.unscaled = {"window": client_geometry(wid)[2:], "box": about_box_size(z),
                            "tooltip": tooltip_size(z, wid)}
        finally:
            z.stop()
        set_dpi(DPI)

    @classmethod
    def tearDownClass(cls):
        set_dpi(96)

    def setUp(self):
        super().setUp()
        self.wid = active_window()
        self.client = client_geometry(self.wid)

    def assertScaled(self, size, unscaled, what, slack=2):
        expected = tuple(v * SCALE for v in unscaled)
        self.assertTrue(all(abs(a - e) <= slack for a, e in zip(size, expected)),
                        "%s is %r device pixels, not about %r" % (what, size, expected))

    def test_window_boxes_and_tooltips_share_one_scale(self):
        self.assertEqual(self.unscaled["window"], WINDOW_SIZE)
        self.assertEqual(self.client[2:], scaled(WINDOW_SIZE))
        self.assertScaled(about_box_size(self.z), self.unscaled["box"], "the About box")
        self.assertScaled(tooltip_size(self.z, self.wid), self.unscaled["tooltip"], "the tooltip")

    def picture(self):
        return self.z.picture(scaled(IMAGE_SIZE))

    def assertGrid(self, picture):
        w, h = picture.size
        for x in GRID_X:
            self.assertEqual(colours(picture, (device(x), 0, device(x) + PEN, h)), {GRID}, "line x = %d" % x)
            if x + 1 < IMAGE_SIZE[0]:
                self.assertIn(BACKGROUND, colours(picture, (device(x) + PEN, 0, device(x) + PEN + 1, h)),
                              "line x = %d is wider" % x)
        for y in GRID_Y:
            self.assertEqual(colours(picture, (0, device(y), w, device(y) + PEN)), {GRID}, "line y = %d" % y)
            if y + 1 < IMAGE_SIZE[1]:
                self.assertIn(BACKGROUND, colours(picture, (0, device(y) + PEN, w, device(y) + PEN + 1)),
                              "line y = %d is wider" % y)

    def test_square_at_the_screens_resolution(self):
        z = self.z
        empty = self.picture()
        self.assertEqual(colours(empty), {GRID, BACKGROUND, NUMBER})
        self.assertGrid(empty)
        z.run_date()
        drawn = wait_for(lambda: (lambda p: p if colours(p) != colours(empty) else None)(self.picture()),
                         "the counts on the screen")
        self.assertEqual(colours(drawn), {GRID, BACKGROUND, NUMBER, COUNT})
        self.assertGrid(drawn)
        # The count of cell 1 stands as tall as the scale makes it.
        _, _, w, h = cell_box(1)
        ink = [y for y in range(device(h)) for x in range(device(w)) if drawn.getpixel((x, y)) == COUNT]
        self.assertGreater(max(ink) - min(ink) + 1, COUNT_HEIGHT * SCALE)

    def test_extents_are_where_things_are_drawn(self):
        z = self.z
        self.assertEqual(extents(z.window), self.client)
        shot = screenshot()
        background = shot.getpixel((self.client[0] + 2, self.client[1] + 2))
        # The controls stand in the group box, whose inside the style may fill
        # with a shade of its own: its colour between the fields and the
        # buttons, (104, 64) in the group, (112, 72) in the window.
        group = shot.getpixel((self.client[0] + round(112 * SCALE),
                               self.client[1] + round(72 * SCALE)))
        # Fields and buttons: their frames' outermost device pixels are the
        # first and the last of their extents.
        for name in FIELDS + BUTTONS:
            with self.subTest(control=name):
                self.assertFramed(shot, z[name], group)
        # The square: its grid lines frame every cell's extents, and the
        # accessible at the middle of each cell as drawn is that cell.
        ix, iy, iw, ih = extents(z.image)
        self.assertEqual((iw, ih), scaled(IMAGE_SIZE))
        self.assertEqual(shot.getpixel((ix - 1, iy + 20)), background)
        cells = [c for c in z.image if c is not None]
        self.assertEqual(len(cells), 9)
        for number, cell in zip(CELLS, cells):
            row, col = row_col(number)
            left, right = device(GRID_X[col]), device(GRID_X[col + 1])
            top, bottom = device(GRID_Y[row]), device(GRID_Y[row + 1])
            with self.subTest(cell=number):
                x, y, w, h = extents(cell)
                self.assertEqual((x - ix, y - iy), (left, top))
                # The extents reach up to the line that closes the cell.
                self.assertEqual((x + w - ix, y + h - iy), (right, bottom))
                for px, py in ((x, y + h // 2), (x + w, y + h // 2), (x + w // 2, y), (x + w // 2, y + h)):
                    self.assertEqual(shot.getpixel((px, py)), GRID, "grid line at %r" % ((px, py),))
                middle = (ix + (left + PEN + right) // 2, iy + (top + PEN + bottom) // 2)
                for target in (z.window, z.image):
                    hit = target.queryComponent().getAccessibleAtPoint(*middle, pyatspi.DESKTOP_COORDS)
                    self.assertEqual(hit.name if hit else None, cell.name, middle)

        # A message box: its client area, and its OK button's frame.
        key(ABOUT_KEY)
        alert = z.wait_alert()
        self.assertEqual(extents(alert.acc), client_geometry(active_window()))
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
        z.run_date()
        ix, iy = z.image_origin()
        # Pixels of the picture, clicked at their first device pixel or, for a
        # grid line, at its last one: a click selects what it selects at 96
        # dpi. At a scale such as 1.5 a line's last device pixel lies over the
        # next pixel.
        last = PEN - 1 if SCALE.is_integer() else 0
        _, x1, x2, _ = GRID_X
        _, y1, y2, _ = GRID_Y
        points = [((30, 20), (0, 0)), ((IMAGE_SIZE[0] - 1, IMAGE_SIZE[1] - 1), (0, 0)), ((x1, 20), (0, 0)),
                  ((x1, 20), (last, 0)), ((x1 + 1, 20), (last, 0)), ((100, y2), (0, last)), ((x2, y1), (0, 0))]
        for (x, y), (dx, dy) in points:
            with self.subTest(point=(x, y), device_point=(device(x) + dx, device(y) + dy)):
                move_mouse(ix + device(x) + dx, iy + device(y) + dy, "click", 1)
                self.assertBoxes(readings(cells_at(x, y)))


if __name__ == "__main__":
    main()
