"""Hints as tooltips on a real X server: resting the mouse on a control with a
hint brings up its whole hint, which goes away again by itself; the labels and
the group box show none. Only that they come and go is checked, with generous
deadlines, never how soon."""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_e2e import (IMAGE_HINT, INITIAL_ARRIVAL, ProgramTest, centre, extents, main, move_mouse,  # noqa: E402
                        park_mouse, wait_for)

HINTS = [
    ("edDay", "Ввод дня рождения"),
    ("edMonth", "Ввод месяца рождения"),
    ("edYear", "Ввод года рождения"),
    ("bnRun", "Жми - для подсчёта"),
    ("bnAbout", "О программе"),
    ("bbClose", "Уйти"),
]
APPEAR = 10.0  # far beyond the half second a hint waits
GONE = 15.0  # far beyond the two and a half seconds a hint stays
QUIET = 2.0  # how long a control without a hint is watched


class TooltipTest(ProgramTest):
    def rest_on(self, x, y):
        park_mouse()
        wait_for(lambda: not self.z.tooltips(), "no tooltip before the mouse moves", GONE)
        move_mouse(x, y)

    def wait_tooltip(self, text):
        try:
            wait_for(lambda: text in self.z.tooltips(), "the tooltip %r" % text, APPEAR)
        except AssertionError:
            raise AssertionError("tooltips %r, not %r" % (self.z.tooltips(), text)) from None

    def test_image_hint_comes_and_goes(self):
        z = self.z
        self.rest_on(*centre(z.image))
        self.wait_tooltip(IMAGE_HINT)
        self.assertEqual(z.tooltips(), [IMAGE_HINT])
        # It goes away by itself while the mouse stays where it is.
        wait_for(lambda: not z.tooltips(), "the tooltip to go away", GONE)

    def test_image_hint_after_a_run(self):
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        ix, iy, _, _ = extents(z.image)
        self.rest_on(ix + 100, iy + 80)
        self.wait_tooltip(IMAGE_HINT)

    def test_each_control_shows_its_hint(self):
        z = self.z
        for name, hint in HINTS:
            with self.subTest(control=name):
                self.rest_on(*centre(z[name]))
                self.wait_tooltip(hint)
        wait_for(lambda: not z.tooltips(), "the last tooltip to go away", GONE)

    def test_labels_and_group_box_show_none(self):
        z = self.z
        gx, gy, _, _ = extents(z.group)
        places = [("Label1", centre(z["Label1"])), ("Label3", centre(z["Label3"])),
                  ("group box frame", (gx + 3, gy + 60)), ("group box inside", (gx + 30, gy + 90))]
        for what, (x, y) in places:
            with self.subTest(place=what):
                self.rest_on(x, y)
                deadline = time.monotonic() + QUIET
                while time.monotonic() < deadline:
                    self.assertEqual(z.tooltips(), [])
                    time.sleep(0.05)


if __name__ == "__main__":
    main()
