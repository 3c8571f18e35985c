"""Clicks on the square with the real mouse: a cell, the border lines that two
or four cells share, the grid line that belongs to no cell; the readings come
one after another, each once the one before was closed."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import GRID_X, GRID_Y, IMAGE_SIZE, RESULTS, cells_at, readings  # noqa: E402
from zorvel_e2e import ProgramTest, main  # noqa: E402

_, X1, X2, _ = GRID_X
_, Y1, Y2, _ = GRID_Y
LAST = (IMAGE_SIZE[0] - 1, IMAGE_SIZE[1] - 1)  # the picture's last pixel
# Points of the picture; each selects the cells that oracle.cells_at() gives.
POINTS = [
    # Inside cells 1 and 5, at the picture's corners, by the first grid line.
    (30, 20),
    (0, 0),
    (100, 80),
    LAST,
    (X1 - 1, 20),
    (X1 + 1, 20),
    # The first grid line belongs to no cell of the top row.
    (X1, 0),
    (X1, 30),
    (X1, Y1 - 1),
    # Shared border lines: both neighbours, the lower-numbered first.
    (X2, 20),
    (30, Y1),
    (X1, 80),
    (100, Y2),
    (X1, Y1),
    (200, Y2),
    # Where two shared lines cross: four cells.
    (X2, Y1),
    (X2, Y2),
    (X1, Y2),
]


class CellTest(ProgramTest):
    def test_points_after_a_run(self):
        z = self.z
        z.run_date()
        for point in POINTS:
            with self.subTest(point=point):
                z.click_image(*point)
                self.assertBoxes(readings(cells_at(*point)))

    def test_modifiers_count_other_buttons_do_not(self):
        z = self.z
        z.run_date()
        for modifier in ("shift", "ctrl"):
            with self.subTest(modifier=modifier):
                z.click_image(X2, 20, modifier=modifier)
                self.assertBoxes(readings(cells_at(X2, 20)))
        for button in (2, 3):
            with self.subTest(button=button):
                z.click_image(X2, Y1, button=button)
                self.assertBoxes([])

    def test_nothing_before_the_first_run(self):
        z = self.z
        for point in ((30, 20), (X2, Y1), LAST):
            with self.subTest(point=point):
                z.click_image(*point)
                self.assertBoxes([])

    def test_cells_without_a_reading_and_the_odd_one(self):
        """A cell whose count has no reading shows nothing and the next cell is
        still asked; cell 9 with no nine says only "Косяк"."""
        z = self.z
        date = ("011", "11", "1914")  # counts 10 0 0 / 1 0 0 / 0 0 3
        z.run_date(date)
        z.click_image(30, Y1)
        self.assertBoxes(readings(cells_at(30, Y1), RESULTS[date][1]))
        date = ("1", "1", "2000")  # counts 2 3 0 / 2 0 0 / 0 0 0
        z.run_date(date)
        z.click_image(X2, Y2)
        self.assertBoxes(readings(cells_at(X2, Y2), RESULTS[date][1]))
        z.click_image(30, 20)
        self.assertBoxes(readings(cells_at(30, 20), RESULTS[date][1]))


if __name__ == "__main__":
    main()
