"""The square as it stands on the screen, read from screenshots of the virtual
display: the grid, the colours of the texts, a Run's counts, a picture that
survives being covered and minimised, and no remnant of an earlier Run."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import (ABOUT_KEY, BACKGROUND, CELLS, COUNT, GRID, GRID_X, GRID_Y, IMAGE_SIZE, INITIAL_DATE,  # noqa: E402
                    NUMBER, count_box, number_box)
from zorvel_e2e import ProgramTest, active_window, colours, extents, main, key, run, wait_for  # noqa: E402

W, H = IMAGE_SIZE


class PictureTest(ProgramTest):
    def assertGrid(self, picture):
        for x in GRID_X:
            self.assertEqual(colours(picture, (x, 0, x + 1, H)), {GRID}, "vertical line x = %d" % x)
        for y in GRID_Y:
            self.assertEqual(colours(picture, (0, y, W, y + 1)), {GRID}, "horizontal line y = %d" % y)

    def picture_changed_from(self, before):
        """The picture once the screen shows a change from before: the screen is
        repainted a little after the label has its new text."""
        def changed():
            picture = self.z.picture()
            return picture if list(picture.getdata()) != list(before.getdata()) else None
        return wait_for(changed, "the picture to change")

    def run_and_picture(self, date, before):
        self.z.run_date(date)
        return self.picture_changed_from(before)

    def test_empty_square(self):
        z = self.z
        self.assertEqual(extents(z.image)[2:], IMAGE_SIZE)
        picture = z.picture()
        self.assertEqual(picture.size, IMAGE_SIZE)
        self.assertEqual(colours(picture), {GRID, BACKGROUND, NUMBER})
        self.assertGrid(picture)
        for cell in CELLS:
            with self.subTest(cell=cell):
                self.assertIn(NUMBER, colours(picture, number_box(cell)))

    def test_counts_after_a_run(self):
        z = self.z
        empty = z.picture()
        z.run_date()
        picture = self.picture_changed_from(empty)
        self.assertEqual(colours(picture), {GRID, BACKGROUND, NUMBER, COUNT})
        self.assertGrid(picture)
        for cell in CELLS:
            with self.subTest(cell=cell):
                # Every count is drawn, a 0 too, and only in its colour on the background.
                self.assertEqual(colours(picture, count_box(cell)) - {BACKGROUND}, {COUNT})
                self.assertIn(NUMBER, colours(picture, number_box(cell)))

    def test_no_remnant_of_an_earlier_run(self):
        """After a count of 10 in cell 1 a later Run with a count of 5 shows the
        picture that a first Run with it would."""
        first = self.run_and_picture(INITIAL_DATE, self.z.picture())
        ten = self.run_and_picture(("011", "11", "1914"), first)
        self.assertNotEqual(list(ten.crop(count_box(1)).getdata()), list(first.crop(count_box(1)).getdata()))
        again = self.run_and_picture(INITIAL_DATE, ten)
        self.assertEqual(list(again.getdata()), list(first.getdata()))

    def test_covered_and_minimised(self):
        z = self.z
        empty = z.picture()
        z.run_date()
        drawn = self.picture_changed_from(empty)
        same = lambda: list(z.picture().getdata()) == list(drawn.getdata())  # noqa: E731

        # The About box, centred on the screen, covers part of the square.
        key(ABOUT_KEY)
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
        z.wait_window_active()
        wait_for(same, "the picture as drawn after minimising")


if __name__ == "__main__":
    main()
