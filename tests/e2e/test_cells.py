"""Clicks on the square with the real mouse: a cell, the border lines that two
or four cells share, the grid line that belongs to no cell; the readings come
one after another, each once the one before was closed."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import IMAGE_SIZE, RESULTS, cells_at, readings  # noqa: E402
from zorvel_e2e import ProgramTest, main  # noqa: E402

# Points of the picture; each selects the cells that oracle.cells_at() gives.
POINTS = [
    (30, 20),
    (0, 0),
    (100, 80),
    (IMAGE_SIZE[0] - 1, IMAGE_SIZE[1] - 1),  # the picture's last pixel
    (68, 20),
    (70, 20),
    # The grid line x = 69 belongs to no cell of the top row.
    (69, 0),
    (69, 30),
    (69, 55),
    # Shared border lines: both neighbours, the lower-numbered first.
    (138, 20),
    (30, 56),
    (69, 80),
    (100, 112),
    (69, 56),
    (200, 112),
    # Where two shared lines cross: four cells.
    (138, 56),
    (138, 112),
    (69, 112),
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
                z.click_image(138, 20, modifier=modifier)
                self.assertBoxes(readings([2, 3]))
        for button in (2, 3):
            with self.subTest(button=button):
                z.click_image(138, 56, button=button)
                self.assertBoxes([])

    def test_nothing_before_the_first_run(self):
        z = self.z
        for point in ((30, 20), (138, 56), (207, 168)):
            with self.subTest(point=point):
                z.click_image(*point)
                self.assertBoxes([])

    def test_cells_without_a_reading_and_the_odd_one(self):
        """A cell whose count has no reading shows nothing and the next cell is
        still asked; cell 9 with no nine says only "Косяк"."""
        z = self.z
        date = ("011", "11", "1914")  # counts 10 0 0 / 1 0 0 / 0 0 3
        z.run_date(date)
        z.click_image(30, 56)
        self.assertBoxes(readings([1, 4], RESULTS[date][1]))
        date = ("1", "1", "2000")  # counts 2 3 0 / 2 0 0 / 0 0 0
        z.run_date(date)
        z.click_image(138, 112)
        self.assertBoxes(readings([5, 6, 8, 9], RESULTS[date][1]))
        z.click_image(30, 20)
        self.assertBoxes(readings([1], RESULTS[date][1]))


if __name__ == "__main__":
    main()
