"""The square's nine cells as a screen reader reaches them, without a mouse: their
names and places over AT-SPI, their press actions against real clicks, and the
keys Ctrl+1 to Ctrl+9 from every control, the focus and the texts left as they
were."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from test_cells import READING  # noqa: E402
from gi.repository import GLib  # noqa: E402
from zorvel_e2e import (BLACK, GRID_X, GRID_Y, INITIAL_ARRIVAL, INITIAL_ROWS, ProgramTest, arrival,  # noqa: E402
                        extents, key, main, rows, selections, wait_for)

# The names of cells 1 to 9: before the first Run, and after the initial date.
NAMES_BEFORE = [
    "Квадрат 1",
    "Квадрат 2 (биоэнергия)",
    "Квадрат 3 (порядочность)",
    "Квадрат 4 (здоровье)",
    "Квадрат 5 (интуиция)",
    "Квадрат 6 (заземлённость)",
    "Квадрат 7 (талант)",
    "Квадрат 8 (обязательность)",
    "Квадрат 9 (ум)",
]
INITIAL_COUNTS = (5, 3, 0, 0, 0, 0, 2, 1, 3)
NAMES_AFTER = ["%s: %d" % (name, count) for name, count in zip(NAMES_BEFORE, INITIAL_COUNTS)]

# Each cell's square of the grid in the picture: (x, y, width, height).
PLACES = [(GRID_X[c], GRID_Y[r], 69, 56) for r in range(3) for c in range(3)]


class CellAccessTest(ProgramTest):
    def cells(self):
        cells = [c for c in self.z.image if c is not None]
        self.assertEqual(len(cells), 9)
        return cells

    def names(self):
        return [c.name for c in self.cells()]

    def wait_names(self, expected):
        try:
            wait_for(lambda: self.names() == expected, "the cells to read %r" % expected)
        except AssertionError:
            self.assertEqual(self.names(), expected)

    def press(self, cell):
        """The cell's press action over AT-SPI. The call returns at once, also
        when the press opens a box; a call that waited for the box to close
        would time out here."""
        action = self.cells()[cell - 1].queryAction()
        self.assertEqual([action.getName(i) for i in range(action.nActions)], ["Press"])
        self.assertTrue(action.doAction(0))

    def run_initial_date(self):
        self.z.run_command()
        self.z.wait_prihod(INITIAL_ARRIVAL)
        self.z.wait_square(INITIAL_ROWS)

    def test_names_and_places(self):
        z = self.z
        self.assertEqual(self.names(), NAMES_BEFORE)
        ix, iy, iw, ih = extents(z.image)
        self.assertEqual((iw, ih), (208, 169))
        picture = z.picture()
        for cell, (acc, place) in enumerate(zip(self.cells(), PLACES), start=1):
            with self.subTest(cell=cell):
                self.assertEqual(acc.getRole(), pyatspi.ROLE_PUSH_BUTTON)
                x, y, w, h = extents(acc)
                self.assertEqual((x - ix, y - iy, w, h), place)
                # The grid lines of the picture frame each cell's extents.
                for line_x in (x - ix, x - ix + w):
                    self.assertEqual(picture.getpixel((line_x, y - iy + h // 2)), BLACK)
                for line_y in (y - iy, y - iy + h):
                    self.assertEqual(picture.getpixel((x - ix + w // 2, line_y)), BLACK)
                # The accessible at the cell's centre is that cell.
                hit = z.image.queryComponent().getAccessibleAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
                self.assertEqual(hit.name, NAMES_BEFORE[cell - 1])

        self.run_initial_date()
        self.wait_names(NAMES_AFTER)
        z.type_date("011", "11", "1914")
        z.run_command()
        z.wait_prihod(arrival(14))
        z.wait_square(rows((10, 0, 0, 1, 0, 0, 0, 0, 3)))
        self.wait_names(["%s: %d" % (name, count)
                         for name, count in zip(NAMES_BEFORE, (10, 0, 0, 1, 0, 0, 0, 0, 3))])

    def test_actions_against_clicks(self):
        z = self.z
        for cell in range(1, 10):
            with self.subTest(cell=cell, run=False):
                self.press(cell)
                self.assertBoxes([])
        self.run_initial_date()
        for cell, (x, y, w, h) in enumerate(PLACES, start=1):
            with self.subTest(cell=cell):
                self.press(cell)
                self.assertBoxes([READING[cell]])
                z.click_image(x + w // 2, y + h // 2)
                self.assertBoxes([READING[cell]])

    def test_action_while_a_box_is_up(self):
        """A press that comes while a reading is up does nothing, as a click
        cannot reach the window then."""
        z = self.z
        self.run_initial_date()
        key("ctrl+1")
        alert = z.wait_alert()
        self.assertEqual(alert.text, READING[1])
        self.press(2)
        z.answer(alert)
        self.assertBoxes([])

    def test_keys_from_every_control(self):
        z = self.z
        self.run_initial_date()
        # (control, keys that put the caret somewhere first, the selections and
        # the caret they give, key, cell)
        cases = [
            ("edDay", [], [(0, 2)], 2, "ctrl+1", 1),
            ("edMonth", ["End", "Left"], [], 1, "ctrl+5", 5),
            ("edYear", ["Home", "Right", "shift+Right", "shift+Right"], [(1, 3)], 3, "ctrl+9", 9),
            ("bnRun", [], None, None, "ctrl+2", 2),
            ("bnAbout", [], None, None, "ctrl+7", 7),
            ("bbClose", [], None, None, "ctrl+3", 3),
            ("edDay", [], [(0, 2)], 2, "ctrl+KP_8", 8),
            ("edYear", [], [(0, 4)], 4, "ctrl+0", None),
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
                self.assertBoxes([READING[cell]] if cell else [])
                z.wait_focus(control)
                self.assertEqual(where(), (selected, caret) if selected is not None else None)
                self.assertEqual([z.text(f) for f in ("edDay", "edMonth", "edYear")], ["10", "12", "1978"])
                self.assertEqual(z.prihod(), INITIAL_ARRIVAL)

    def test_keys_before_the_first_run(self):
        z = self.z
        for control in ("edDay", "bnRun"):
            z.tab_to(control)
            for digit in range(1, 10):
                with self.subTest(control=control, digit=digit):
                    key("ctrl+%d" % digit)
                    self.assertBoxes([])
            z.wait_focus(control)
        self.assertEqual(z.text("edDay"), "10")
        self.assertEqual(z.prihod(), "")


class CellRenameTest(ProgramTest):
    """A screen reader that keeps names it has read hears of each new one."""

    NAME_CHANGE = "object:property-change:accessible-name"

    def setUp(self):
        # Listening before the program starts, so that it knows from the start
        # that someone listens.
        self.renamed = []
        pyatspi.Registry.registerEventListener(self.heard, self.NAME_CHANGE)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, self.heard, self.NAME_CHANGE)
        super().setUp()

    def heard(self, event):
        self.renamed.append(event.source.name)

    def test_new_names_are_announced(self):
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        context = GLib.MainContext.default()

        def all_heard():
            while context.iteration(False):
                pass
            return set(NAMES_AFTER) <= set(self.renamed)
        try:
            wait_for(all_heard, "a name change for every cell")
        except AssertionError:
            self.assertEqual(sorted(set(self.renamed) & set(NAMES_AFTER)), sorted(NAMES_AFTER))


if __name__ == "__main__":
    main()
