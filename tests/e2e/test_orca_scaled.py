"""Orca on a desktop at 200 % (Xft.dpi 192): all that the Orca test checks, and
what a blind user reaches there with the mouse and with flat review, where
every place Orca is given is in the screen's device pixels. Mouse review over a cell speaks its name and
count; flat review's click on a cell opens that cell's box; a user who only
presses Tab and Run hears the keys that read the cells; a field's value is
heard once as it takes the focus."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_orca  # noqa: E402
from oracle import (CELL_KEYS, FIELDS, INITIAL_ARRIVAL, INITIAL_COUNTS, INITIAL_DATE, RUN_KEY,  # noqa: E402
                    WINDOW_SIZE, cell_key, cell_name, readings, rows)
from zorvel_e2e import centre, key, main, move_mouse, park_mouse, set_dpi, extents  # noqa: E402
from zorvel_orca import containing  # noqa: E402

DPI = 192


class ScaledScreenReaderTest(test_orca.ScreenReaderTest):
    """Every test of the Orca test, and those below, at 200 %."""

    ORCA_SETTINGS = ("settings.enableMouseReview = True",)

    @classmethod
    def setUpClass(cls):
        set_dpi(DPI)

    @classmethod
    def tearDownClass(cls):
        set_dpi(96)

    def setUp(self):
        super().setUp()
        # The window is drawn at twice its own size.
        self.assertEqual(extents(self.z.window)[2:], tuple(2 * v for v in WINDOW_SIZE))

    def settled(self):
        self.sr.wait_spoken([test_orca.WINDOW, test_orca.DAY], self.start_mark)
        self.sr.settle()

    def run_square(self):
        self.settled()
        said = self.press(RUN_KEY, expect=[containing(INITIAL_ARRIVAL)])
        self.z.wait_result(INITIAL_DATE)
        return said

    def cell(self, number):
        return [c for c in self.z.image if c is not None][number - 1]

    def test_mouse_review_over_cell_5_speaks_its_name_and_count(self):
        self.run_square()
        mark = self.sr.mark()
        move_mouse(*centre(self.cell(5)))
        said = self.sr.wait_spoken([containing(cell_name(5, INITIAL_COUNTS[4]))], mark)
        print("mouse review over cell 5 at %d dpi: %r" % (DPI, said), file=sys.stderr)
        park_mouse()

    def test_flat_review_click_on_a_cell_opens_its_box(self):
        self.run_square()
        # From the day field's line down to the line of the middle row of
        # cells, whose first item is cell 4; the click goes to its middle. The
        # keypad's keys as Num Lock off gives them: every Orca reviews with
        # these, also where the digits would go into the field.
        lines = test_orca.review_lines(INITIAL_COUNTS)
        self.press("KP_Up", expect=[lines[0]], quiet=0.3)
        self.press("KP_Prior", expect=[lines[1]], quiet=0.3)
        self.press("KP_Prior", expect=[lines[2]], quiet=0.3)
        key("KP_Divide")
        alert = self.z.wait_alert()
        self.assertEqual(alert.text, readings([4])[0])
        self.z.answer(alert)
        self.z.wait_window_active()
        self.assertTrue(self.z.alive())

    def test_tab_and_run_tell_the_keys_of_the_cells(self):
        self.settled()
        tabbed = []
        for control in FIELDS[1:] + ("bnRun",):
            tabbed += self.press("Tab", expect=[containing("")])
            self.z.wait_focus(control)
        said = self.press("Return", expect=[containing(CELL_KEYS)])
        print("Tab, Tab, Tab, Run at %d dpi: %r" % (DPI, tabbed + said), file=sys.stderr)
        # «Пуск» names them as it takes the focus, and the first square once.
        self.assertEqual(" ".join(tabbed).count(CELL_KEYS), 1, tabbed)
        self.assertEqual(" ".join(said).count(CELL_KEYS), 1, said)
        # Only the first square brings them.
        said = self.press("Return", expect=[containing(rows(INITIAL_COUNTS))])
        self.assertNotIn(CELL_KEYS, " ".join(said))

    def test_value_is_heard_once_on_focus(self):
        self.settled()
        for control, value in zip(FIELDS[1:], INITIAL_DATE[1:]):
            with self.subTest(control=control):
                said = self.press("Tab", expect=[containing(value)], quiet=1.0)
                self.z.wait_focus(control)
                self.assertEqual(len([s for s in said if value in s]), 1, said)

    def test_ctrl_5_speaks_the_reading_of_cell_5(self):
        self.run_square()
        _, said = self.open_box(lambda: key(cell_key(5)), test_orca.CELL_5, [test_orca.CELL_5])
        self.sr.settle(0.5)
        print("Ctrl+5 at %d dpi: %r" % (DPI, said), file=sys.stderr)
        self.assertEqual(said.count(test_orca.CELL_5), 1, said)
        self.press("Return", expect=[test_orca.DAY])


if __name__ == "__main__":
    main()
