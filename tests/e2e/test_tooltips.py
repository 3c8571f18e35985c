"""Hints as tooltips on a real X server: resting the mouse on a control with a
hint brings up its whole hint, which goes away again by itself; the labels and
the group box show none. Only that they come and go is checked, with generous
deadlines, never how soon."""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import HINTS, IMAGE_HINT  # noqa: E402
from zorvel_e2e import ProgramTest, centre, extents, main, wait_for  # noqa: E402

APPEAR = 10.0  # far beyond the half second a hint waits
QUIET = 2.0  # how long a control without a hint is watched


class TooltipTest(ProgramTest):
    def wait_tooltip(self, text):
        wait_for(lambda: text in self.z.tooltips(), "the tooltip %r" % text, APPEAR,
                 explain=lambda: "tooltips %r" % self.z.tooltips())

    def test_image_hint_comes_and_goes(self):
        z = self.z
        z.rest_mouse_on(*centre(z.image))
        self.wait_tooltip(IMAGE_HINT)
        self.assertEqual(z.tooltips(), [IMAGE_HINT])
        # It goes away by itself while the mouse stays where it is (within
        # the harness's 15 s, far beyond the two and a half seconds a hint stays).
        z.wait_no_tooltip()

    def test_image_hint_after_a_run(self):
        z = self.z
        z.run_date()
        ix, iy, _, _ = extents(z.image)
        z.rest_mouse_on(ix + 100, iy + 80)
        self.wait_tooltip(IMAGE_HINT)

    def test_each_control_shows_its_hint(self):
        z = self.z
        for name, hint in HINTS.items():
            with self.subTest(control=name):
                z.rest_mouse_on(*centre(z[name]))
                self.wait_tooltip(hint)
        z.wait_no_tooltip()

    def test_labels_and_group_box_show_none(self):
        z = self.z
        gx, gy, _, _ = extents(z.group)
        places = [("Label1", centre(z["Label1"])), ("Label3", centre(z["Label3"])),
                  ("group box frame", (gx + 3, gy + 60)), ("group box inside", (gx + 30, gy + 90))]
        for what, (x, y) in places:
            with self.subTest(place=what):
                z.rest_mouse_on(x, y)
                deadline = time.monotonic() + QUIET
                while time.monotonic() < deadline:
                    self.assertEqual(z.tooltips(), [])
                    time.sleep(0.05)


if __name__ == "__main__":
    main()
