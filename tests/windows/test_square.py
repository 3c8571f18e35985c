"""The square as Zorvel.exe draws it under Wine, read from screenshots: the
grid and the colours of the numbers and counts, and a Run's counts read digit
by digit against glyphs taken from a Run whose counts are known."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_wine import WineTest, colours, key, main, oracle, type_text, wait_for  # noqa: E402

W, H = oracle.IMAGE_SIZE
# The second date's counts are all digits that the first one's show.
KNOWN, OTHER = oracle.INITIAL_DATE, ("5", "12", "1978")


def glyph(picture, cell):
    """The pixels of a cell's count, as the set of their places from the
    count's own top-left corner; empty where nothing is drawn."""
    left, top, right, bottom = oracle.count_box(cell)
    px = picture.load()
    ink = [(x, y) for x in range(left, right) for y in range(top, bottom) if px[x, y] == oracle.COUNT]
    if not ink:
        return frozenset()
    x0, y0 = min(x for x, _ in ink), min(y for _, y in ink)
    return frozenset((x - x0, y - y0) for x, y in ink)


class SquareTest(WineTest):
    def picture_changed_from(self, before):
        def changed():
            picture = self.z.picture()
            return picture if picture.tobytes() != before.tobytes() else None
        return wait_for(changed, "the picture to change")

    def run_date(self, date, before):
        """Types date over the fields (each has its text selected as Enter
        comes to it), presses Run and returns the picture once it has changed."""
        for _ in oracle.TAB_ORDER:
            if self.z.focused() == "edDay":
                break
            key("Tab")
        self.z.wait_focus("edDay")
        for i, text in enumerate(date):
            type_text(text)
            key("Return")
            self.z.wait_focus((oracle.FIELDS + ("bnRun",))[i + 1])
        key("Return")
        self.z.wait_arrival(date)
        return self.picture_changed_from(before)

    def assertGrid(self, picture):
        for x in oracle.GRID_X:
            self.assertEqual(colours(picture, (x, 0, x + 1, H)), {oracle.GRID}, "vertical line x = %d" % x)
        for y in oracle.GRID_Y:
            self.assertEqual(colours(picture, (0, y, W, y + 1)), {oracle.GRID}, "horizontal line y = %d" % y)

    def test_counts_of_two_runs(self):
        empty = self.z.picture()
        self.assertEqual(colours(empty), {oracle.GRID, oracle.BACKGROUND, oracle.NUMBER})
        self.assertGrid(empty)

        first = self.run_date(KNOWN, empty)
        self.assertEqual(colours(first), {oracle.GRID, oracle.BACKGROUND, oracle.NUMBER, oracle.COUNT})
        self.assertGrid(first)
        counts = oracle.RESULTS[KNOWN][1]
        glyphs = {}
        for cell in oracle.CELLS:
            with self.subTest(run=KNOWN, cell=cell):
                self.assertIn(oracle.NUMBER, colours(first, oracle.number_box(cell)))
                shape = glyph(first, cell)
                # Every count is drawn, a 0 too, at least its height, and a
                # digit drawn twice is drawn alike.
                self.assertTrue(shape, "no count drawn")
                self.assertGreaterEqual(max(y for _, y in shape) + 1, oracle.COUNT_HEIGHT)
                self.assertEqual(glyphs.setdefault(counts[cell - 1], shape), shape)
        self.assertEqual(len(set(glyphs.values())), len(glyphs), "two digits drawn alike")

        second = self.run_date(OTHER, first)
        self.assertGrid(second)
        read = []
        for cell in oracle.CELLS:
            shape = glyph(second, cell)
            read.append(next((digit for digit, known in glyphs.items() if known == shape), None))
        self.assertEqual(tuple(read), oracle.RESULTS[OTHER][1])


if __name__ == "__main__":
    main()
