"""The square as it stands on the screen, read from screenshots of the virtual
display: the grid, the colours of the texts, a Run's counts, a picture that
survives being covered and minimised, and no remnant of an earlier Run."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_e2e import (BLACK, GREEN, GRID_X, GRID_Y, IMAGE_SIZE, INITIAL_ARRIVAL, OLIVE, WHITE,  # noqa: E402
                        ProgramTest, active_window, arrival, extents, has_state, key, main, pyatspi, run,
                        wait_for)

W, H = IMAGE_SIZE


def colours(picture, box=None):
    region = picture.crop(box) if box else picture
    return {c for _, c in region.getcolors(W * H)}


def number_box(cell):
    """Around cell's number (8 points), clear of the grid lines."""
    row, col = divmod(cell - 1, 3)
    return (5 + 70 * col, 5 + 55 * row, 5 + 70 * col + 12, 5 + 55 * row + 12)


def count_box(cell):
    """Around cell's count (35 points), clear of the grid lines and the number."""
    row, col = divmod(cell - 1, 3)
    return (20 + 69 * col, 2 + 56 * row, 20 + 69 * col + 45, 2 + 56 * row + 52)


class PictureTest(ProgramTest):
    def assertGrid(self, picture):
        for x in GRID_X:
            self.assertEqual(colours(picture, (x, 0, x + 1, H)), {BLACK}, "vertical line x = %d" % x)
        for y in GRID_Y:
            self.assertEqual(colours(picture, (0, y, W, y + 1)), {BLACK}, "horizontal line y = %d" % y)

    def picture_changed_from(self, before):
        """The picture once the screen shows a change from before: the screen is
        repainted a little after the label has its new text."""
        def changed():
            picture = self.z.picture()
            return picture if list(picture.getdata()) != list(before.getdata()) else None
        return wait_for(changed, "the picture to change")

    def run_and_picture(self, date, expected_arrival, before):
        z = self.z
        z.type_date(*date)
        z.run_command()
        z.wait_prihod(expected_arrival)
        return self.picture_changed_from(before)

    def test_empty_square(self):
        z = self.z
        self.assertEqual(extents(z.image)[2:], IMAGE_SIZE)
        picture = z.picture()
        self.assertEqual(picture.size, IMAGE_SIZE)
        self.assertEqual(colours(picture), {BLACK, WHITE, OLIVE})
        self.assertGrid(picture)
        for cell in range(1, 10):
            with self.subTest(cell=cell):
                self.assertIn(OLIVE, colours(picture, number_box(cell)))

    def test_counts_after_a_run(self):
        z = self.z
        empty = z.picture()
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        picture = self.picture_changed_from(empty)
        self.assertEqual(colours(picture), {BLACK, WHITE, OLIVE, GREEN})
        self.assertGrid(picture)
        for cell in range(1, 10):
            with self.subTest(cell=cell):
                # Every count is drawn, a 0 too, and only in green on white.
                self.assertEqual(colours(picture, count_box(cell)) - {WHITE}, {GREEN})
                self.assertIn(OLIVE, colours(picture, number_box(cell)))

    def test_no_remnant_of_an_earlier_run(self):
        """After a count of 10 in cell 1 a later Run with a count of 5 shows the
        picture that a first Run with it would."""
        first = self.run_and_picture(("10", "12", "1978"), INITIAL_ARRIVAL, self.z.picture())
        ten = self.run_and_picture(("011", "11", "1914"), arrival(14), first)
        self.assertNotEqual(list(ten.crop(count_box(1)).getdata()), list(first.crop(count_box(1)).getdata()))
        again = self.run_and_picture(("10", "12", "1978"), INITIAL_ARRIVAL, ten)
        self.assertEqual(list(again.getdata()), list(first.getdata()))

    def test_covered_and_minimised(self):
        z = self.z
        empty = z.picture()
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        drawn = self.picture_changed_from(empty)
        same = lambda: list(z.picture().getdata()) == list(drawn.getdata())  # noqa: E731

        # The About box, centred on the screen, covers part of the square.
        key("alt+Cyrillic_o")
        alert = z.wait_alert()
        ax, ay, aw, ah = extents(alert.acc)
        ix, iy, iw, ih = extents(z.image)
        self.assertTrue(ax < ix + iw and ix < ax + aw and ay < iy + ih and iy < ay + ah, "the box covers nothing")
        z.answer(alert, "enter")
        wait_for(same, "the picture as drawn after the box")

        wid = active_window()
        run("xdotool", "windowminimize", "--sync", wid)
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in run("xprop", "-id", wid, "_NET_WM_STATE").stdout,
                 "the window to be minimised")
        run("xdotool", "windowactivate", "--sync", wid)
        wait_for(lambda: has_state(z.window, pyatspi.STATE_ACTIVE), "the window to be back")
        wait_for(same, "the picture as drawn after minimising")


if __name__ == "__main__":
    main()
