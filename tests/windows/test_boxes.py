"""The message boxes of Zorvel.exe under Wine: a cell's reading by a click
and by Ctrl with its digit, About by its access key, a range error and where
the focus goes after it; each box's caption and text, read through UI
Automation, and its place, centred on the screen with its frame; the
system's own error box of a failing calculation."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_wine import (ListeningClient, WineTest, Zorvel, click_at, key, main, oracle, park_mouse,  # noqa: E402
                         type_text, wait_for)


class BoxTest(WineTest):
    def read_and_close(self, box):
        """What a box shows, once it is closed with Enter, so that a failing
        check leaves no box over the window: its text, whether the main window
        took input while it was up, and its frame once centred (or at the
        deadline)."""
        text = self.z.wait_box_text(box)
        enabled = self.z.window()["enabled"]
        place = self.z.centred_place(box["hwnd"])
        self.z.close_box(box)
        return text, enabled, place

    def assertBox(self, box, text, what):
        shown, enabled, place = self.read_and_close(box)
        self.assertEqual(box["title"], oracle.APP_TITLE)
        self.assertEqual(shown, text)
        self.assertFalse(enabled, "the main window takes input while %s is up" % what)
        self.assertCentred(box, what, place)

    def test_readings_by_click_and_by_key(self):
        z = self.z
        key(oracle.RUN_KEY)
        z.wait_arrival(oracle.INITIAL_DATE)
        # Cell 7's reading is many lines long, cell 5's one line.
        for how, cell in (("click", 7), ("key", 5), ("click", 1)):
            with self.subTest(how=how, cell=cell):
                if how == "click":
                    ix, iy = z.image_origin()
                    x, y = oracle.middle(cell)
                    click_at(ix + x, iy + y)
                    park_mouse()
                else:
                    key(oracle.cell_key(cell))
                box = z.wait_box()
                self.assertBox(box, oracle.reading(cell, oracle.INITIAL_COUNTS[cell - 1]), "a reading")
                # Nothing else comes after it.
                self.assertEqual(z.boxes(), [])

    def test_about_by_its_access_key(self):
        z = self.z
        key(oracle.ABOUT_KEY)
        box = z.wait_box()
        text, _, place = self.read_and_close(box)
        # The access key leaves the focus where it was.
        z.wait_focus("edDay")
        self.assertEqual(box["title"], oracle.APP_TITLE)
        lines = text.split(oracle.LINE_BREAK)
        self.assertEqual(len(lines), 2, lines)
        self.assertEqual(lines[0], oracle.ABOUT_NAME)
        self.assertRegex(lines[1], oracle.ABOUT_YEAR_LINE)
        self.assertCentred(box, "the About box", place)

    def test_range_error_gives_the_field_back_selected(self):
        z = self.z
        type_text("32")
        key(oracle.RUN_KEY)
        box = z.wait_box()
        shown, _, place = self.read_and_close(box)
        self.assertEqual(shown, oracle.DAY_RANGE)
        self.assertEqual(z.arrival(), "")
        self.assertDaySelected()
        self.assertCentred(box, "a range error", place)

    def test_calculation_error_in_the_system_box(self):
        """9.1.2000 passes the checks, but its calculation fails: the system's
        own error box, with its stop icon, read from its static control."""
        z = self.z
        for field, text in zip(oracle.FIELDS, ("9", "1", "2000")):
            z.wait_focus(field)
            type_text(text)
            key("Return")
        z.wait_focus("bnRun")
        key("Return")
        box = z.wait_box()
        z.close_box(box)
        self.assertEqual(box["class"], "#32770")
        self.assertEqual(box["title"], oracle.APP_TITLE)
        self.assertEqual(box.get("text"), oracle.calculation_error("-"))
        self.assertTrue(box["stop_icon"], "the error box shows no stop icon")
        self.assertEqual(box["buttons"], ["OK"])
        self.assertEqual(z.arrival(), "")


class OpenedTest(unittest.TestCase):
    """Narrator reads a window that UI Automation says has opened: a box is
    told to have opened as itself, not as the main window it stands over.
    Wine's UI Automation hands such events to no client of another process,
    so what the program raises is read from Wine's own log of its calls
    (WINEDEBUG=+uiautomation): the box's window given as the event's."""

    def test_a_box_is_told_to_open_as_itself(self):
        park_mouse()
        with tempfile.TemporaryFile() as log, ListeningClient():
            z = Zorvel(stderr=log, env={"WINEDEBUG": "+uiautomation"})
            self.addCleanup(z.end)
            key(oracle.RUN_KEY)
            z.wait_arrival(oracle.INITIAL_DATE)
            key(oracle.cell_key(5))
            box = z.wait_box()

            def raised():
                """the box's window raised as opened"""
                log.seek(0)
                text = log.read().decode("utf-8", "replace")
                host = None
                for line in text.splitlines():
                    if ":UiaHostProviderFromHwnd " in line:
                        host = int(line.split("(")[1].split(",")[0], 16)
                    elif ":UiaRaiseAutomationEvent " in line and line.rstrip().endswith(", 20016)"):
                        if host == int(box["hwnd"], 16):
                            return True
                return False
            wait_for(raised, raised.__doc__)
            z.close_box(box)


if __name__ == "__main__":
    main()
