"""The square's nine cells as a screen reader reaches them, without a mouse: their
names and places over AT-SPI, their press actions against real clicks, and the
keys Ctrl+1 to Ctrl+9 from every control, the focus and the texts left as they
were."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from oracle import (APP_TITLE, CELLS, GRID, INITIAL_COUNTS, INITIAL_DATE, INITIAL_ARRIVAL, IMAGE_SIZE,  # noqa: E402
                    RESULTS, WINDOW_TITLE, cell_box, cell_key, cell_name, middle, readings)
from zorvel_e2e import (Listener, ProgramTest, centre, click_at, extents, has_state, key, main,  # noqa: E402
                        selections, wait_equal, wait_for)

# The names of cells 1 to 9: before the first Run, and after the initial date.
NAMES_BEFORE = [cell_name(c) for c in CELLS]
NAMES_AFTER = [cell_name(c, n) for c, n in zip(CELLS, INITIAL_COUNTS)]


class CellAccessTest(ProgramTest):
    def cells(self):
        cells = [c for c in self.z.image if c is not None]
        self.assertEqual(len(cells), 9)
        return cells

    def names(self):
        return [c.name for c in self.cells()]

    def wait_names(self, expected):
        wait_equal(self.names, expected, "the cells' names")

    def press(self, cell):
        """The cell's press action over AT-SPI. The call returns at once, also
        when the press opens a box; a call that waited for the box to close
        would time out here."""
        action = self.cells()[cell - 1].queryAction()
        self.assertEqual([action.getName(i) for i in range(action.nActions)], ["Press"])
        self.assertTrue(action.doAction(0))

    def test_names_and_places(self):
        z = self.z
        self.assertEqual(self.names(), NAMES_BEFORE)
        ix, iy, iw, ih = extents(z.image)
        self.assertEqual((iw, ih), IMAGE_SIZE)
        picture = z.picture()
        for cell, acc in zip(CELLS, self.cells()):
            with self.subTest(cell=cell):
                self.assertEqual(acc.getRole(), pyatspi.ROLE_PUSH_BUTTON)
                x, y, w, h = extents(acc)
                self.assertEqual((x - ix, y - iy, w, h), cell_box(cell))
                # The grid lines of the picture frame each cell's extents.
                for line_x in (x - ix, x - ix + w):
                    self.assertEqual(picture.getpixel((line_x, y - iy + h // 2)), GRID)
                for line_y in (y - iy, y - iy + h):
                    self.assertEqual(picture.getpixel((x - ix + w // 2, line_y)), GRID)
                # The accessible at the cell's centre is that cell.
                hit = z.image.queryComponent().getAccessibleAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
                self.assertEqual(hit.name, NAMES_BEFORE[cell - 1])

        z.run_date()
        self.wait_names(NAMES_AFTER)
        date = ("011", "11", "1914")
        z.run_date(date)
        self.wait_names([cell_name(c, n) for c, n in zip(CELLS, RESULTS[date][1])])

    def test_actions_against_clicks(self):
        z = self.z
        for cell in CELLS:
            with self.subTest(cell=cell, run=False):
                self.press(cell)
                self.assertBoxes([])
        z.run_date()
        for cell in CELLS:
            with self.subTest(cell=cell):
                self.press(cell)
                self.assertBoxes(readings([cell]))
                z.click_image(*middle(cell))
                self.assertBoxes(readings([cell]))

    def test_action_while_a_box_is_up(self):
        """A press that comes while a reading is up does nothing, as a click
        cannot reach the window then."""
        z = self.z
        z.run_date()
        key(cell_key(1))
        alert = z.wait_alert()
        self.assertEqual(alert.text, readings([1])[0])
        self.press(2)
        z.answer(alert)
        self.assertBoxes([])

    def test_keys_from_every_control(self):
        z = self.z
        z.run_date()
        # (control, keys that put the caret somewhere first, the selections and
        # the caret they give, key, cell)
        cases = [
            ("edDay", [], [(0, 2)], 2, cell_key(1), 1),
            ("edMonth", ["End", "Left"], [], 1, cell_key(5), 5),
            ("edYear", ["Home", "Right", "shift+Right", "shift+Right"], [(1, 3)], 3, cell_key(9), 9),
            ("bnRun", [], None, None, cell_key(2), 2),
            ("bnAbout", [], None, None, cell_key(7), 7),
            ("bbClose", [], None, None, cell_key(3), 3),
            ("edDay", [], [(0, 2)], 2, "ctrl+KP_8", 8),
            ("edYear", [], [(0, 4)], 4, cell_key(0), None),
        ]
        for control, setup, selected, caret, keys, cell in cases:
            with self.subTest(control=control, keys=keys):
                z.tab_to(control)
                if setup:
                    key(*setup)
                where = (lambda: (selections(z[control]), z[control].queryText().caretOffset)) \
                    if selected is not None else (lambda: None)
                if selected is not None:
                    wait_for(lambda: where() == (selected, caret), "%s with %r selected" % (control, selected))
                key(keys)
                self.assertBoxes(readings([cell]) if cell else [])
                z.wait_focus(control)
                self.assertEqual(where(), (selected, caret) if selected is not None else None)
                self.assertEqual(z.date(), INITIAL_DATE)
                self.assertEqual(z.prihod(), INITIAL_ARRIVAL)

    def test_keys_before_the_first_run(self):
        z = self.z
        for control in ("edDay", "bnRun"):
            z.tab_to(control)
            for cell in CELLS:
                with self.subTest(control=control, cell=cell):
                    key(cell_key(cell))
                    self.assertBoxes([])
            z.wait_focus(control)
        self.assertEqual(z.text("edDay"), INITIAL_DATE[0])
        self.assertEqual(z.prihod(), "")


class CellRenameTest(ProgramTest):
    """A screen reader that keeps names it has read hears of each new one."""

    def setUp(self):
        self.listener = Listener("object:property-change:accessible-name")
        self.addCleanup(self.listener.close)
        super().setUp()

    def test_new_names_are_announced(self):
        self.z.run_date()

        def renamed():
            return {name for _, name, _ in self.listener.heard()}
        wait_for(lambda: set(NAMES_AFTER) <= renamed(), "a name change for every cell",
                 explain=lambda: "heard only %r" % sorted(renamed() & set(NAMES_AFTER)))


class BoxActivationTest(ProgramTest):
    """A box that a click opens leaves the window clicked in active for screen
    readers while it is up, so that one that gets to the click only after the
    box has come still takes it as a click in that window; a box opened by a
    key tells of the window's deactivation at once. Either way the window is
    active again once the box has gone."""

    def setUp(self):
        self.listener = Listener("window:activate", "window:deactivate")
        self.addCleanup(self.listener.close)
        super().setUp()

    def open_box(self, how):
        """Opens cell 5's box; returns whether the window was active over
        AT-SPI once the box's activation had been told, and the window's
        deactivations told meanwhile."""
        z = self.z
        z.run_date()
        z.wait_window_active()
        cell = [c for c in z.image if c is not None][4]
        self.listener.forget()
        if how == "click":
            click_at(*centre(cell))
        else:
            key(cell_key(5))
        alert = z.wait_alert()
        wait_for(lambda: ("window:activate", APP_TITLE, 0) in self.listener.heard(), "the box's activation")
        active = has_state(z.window, pyatspi.STATE_ACTIVE)
        deactivated = [e for e in self.listener.heard() if e[:2] == ("window:deactivate", WINDOW_TITLE)]
        z.answer(alert)
        z.wait_window_active()
        return active, deactivated

    def test_a_click_leaves_the_window_active(self):
        active, deactivated = self.open_box("click")
        self.assertTrue(active)
        self.assertEqual(deactivated, [])

    def test_a_key_tells_the_window_inactive(self):
        active, deactivated = self.open_box("key")
        self.assertFalse(active)
        self.assertNotEqual(deactivated, [])

if __name__ == "__main__":
    main()
