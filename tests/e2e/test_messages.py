"""Message boxes on a real X server with a window manager: the box of each
failing date field, read as a screen reader reads it, closed by each of its
ways, and where the focus goes afterwards; the About box; the box's caption,
the application's title taken from the program's file name."""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import (ABOUT_KEY, ABOUT_NAME, ABOUT_YEAR_LINE, APP_TITLE, DAY_RANGE, INITIAL_ARRIVAL,  # noqa: E402
                    INITIAL_DATE, INITIAL_SQUARE, LINE_BREAK, MONTH_RANGE, WINDOW_TITLE, YEAR_RANGE, field_error,
                    middle, readings)
from zorvel_e2e import ProgramTest, Zorvel, centre, click_at, key, main  # noqa: E402

# Day, month, year typed; the box's text; the field that gets the focus; how
# the box is closed.
FAILING = [
    (("0", "12", "1978"), DAY_RANGE, "edDay", "enter"),
    (("32", "12", "1978"), DAY_RANGE, "edDay", "esc"),
    (("-5", "12", "1978"), DAY_RANGE, "edDay", "closebox"),
    (("$20", "12", "1978"), DAY_RANGE, "edDay", "ok"),
    (("", "12", "1978"), field_error(""), "edDay", "space"),
    (("10 ", "12", "1978"), field_error("10 "), "edDay", "enter"),
    (("-$1F", "12", "1978"), field_error("-$1F"), "edDay", "esc"),
    # The day fails first; the month is not checked.
    (("абв", "13", "1978"), field_error("абв"), "edDay", "closebox"),
    (("10", "0", "1978"), MONTH_RANGE, "edMonth", "enter"),
    (("10", "13", "1978"), MONTH_RANGE, "edMonth", "closebox"),
    (("10", "Ёж", "1978"), field_error("Ёж"), "edMonth", "ok"),
    (("10", "12", "1890"), YEAR_RANGE, "edYear", "esc"),
    (("10", "12", "2051"), YEAR_RANGE, "edYear", "closebox"),
    (("10", "12", "abc"), field_error("abc"), "edYear", "enter"),
    (("10", "12", "2147483648"), field_error("2147483648"), "edYear", "space"),
    (("10", "12", "-2147483648"), YEAR_RANGE, "edYear", "ok"),
]


class FailingFieldTest(ProgramTest):
    def test_each_failing_field(self):
        for date, text, field, how in FAILING:
            with self.subTest(date=date, closed_by=how):
                self.restart()
                z = self.z
                z.type_date(*date)
                z.run_command()
                alert = z.wait_alert()
                self.assertEqual(alert.text, text)
                self.assertEqual(alert.title, APP_TITLE)
                self.assertEqual(alert.button_names, ["OK"])
                self.assertFalse(alert.has_icon, "the message box shows an icon")
                self.assertEqual(len(z.alerts()), 1)
                z.answer(alert, how)
                self.assertFocusSelected(field)
                # Every field keeps what was typed; nothing was calculated.
                self.assertEqual(z.date(), date)
                self.assertEqual(z.prihod(), "")

    def test_failed_run_keeps_the_earlier_square(self):
        z = self.z
        z.run_date()
        z.type_date("32", "12", "1978")
        z.run_command()
        self.assertBoxes([DAY_RANGE])
        self.assertFocusSelected("edDay")
        self.assertEqual(z.prihod(), INITIAL_ARRIVAL)
        self.assertEqual(z.square(), INITIAL_SQUARE)
        # The square stays selectable with the counts of the earlier Run.
        z.click_image(*middle(1))
        self.assertBoxes(readings([1]))

    def test_box_holds_the_window_until_closed(self):
        """While the box is up the main window takes no input: a click on About
        and typed keys change nothing there."""
        z = self.z
        z.type_date("0", "12", "1978")
        z.run_command()
        alert = z.wait_alert()
        click_at(*centre(z["bnAbout"]))
        key("7", "Tab")
        self.assertEqual(len(z.alerts()), 1)
        z.answer(z.wait_alert(), "enter")
        self.assertFocusSelected("edDay")
        self.assertEqual(z.text("edDay"), "0")
        self.assertEqual(alert.text, DAY_RANGE)
        self.assertEqual(z.alerts(), [])


class AboutTest(ProgramTest):
    def check_about(self, alert):
        self.assertEqual(alert.title, APP_TITLE)
        self.assertEqual(alert.button_names, ["OK"])
        self.assertFalse(alert.has_icon)
        lines = alert.text.split(LINE_BREAK)
        self.assertEqual(len(lines), 2, alert.text)
        self.assertEqual(lines[0], ABOUT_NAME)
        self.assertRegex(lines[1], ABOUT_YEAR_LINE)

    def test_about_by_click_access_key_and_enter(self):
        z = self.z
        for press, how in (("alt", "esc"), ("click", "enter"), ("enter", "closebox"), ("space", "ok")):
            with self.subTest(press=press):
                before = z.focused()
                if press == "click":
                    click_at(*centre(z["bnAbout"]))
                elif press == "alt":
                    key(ABOUT_KEY)
                else:
                    z.tab_to("bnAbout")
                    key("Return" if press == "enter" else "space")
                alert = z.wait_alert()
                self.check_about(alert)
                z.answer(alert, how)
                # The box gives the input back to the window and its control; a
                # click on a button gives it the focus, its access key does not.
                z.wait_focus(before if press == "alt" else "bnAbout")
        # About changes nothing.
        self.assertEqual(z.prihod(), "")
        self.assertEqual(z.date(), INITIAL_DATE)

    def test_caption_comes_from_the_file_name(self):
        """The boxes' caption is the program file's name up to its first full stop,
        lower case after the first letter; the window's caption stays."""
        folder = tempfile.mkdtemp(prefix="zorvel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        for name, title in (("ZORVEL.EXE", "Zorvel"), ("zORVEL-Test.bin.x", "zorvel-test")):
            with self.subTest(name=name):
                exe = os.path.join(folder, name)
                shutil.copy2(self.z.exe, exe)
                other = Zorvel(exe)
                try:
                    self.assertEqual(other.window.name, WINDOW_TITLE)
                    key(ABOUT_KEY)
                    alert = other.wait_alert()
                    self.assertEqual(alert.title, title)
                    other.answer(alert, "enter")
                finally:
                    other.stop()


if __name__ == "__main__":
    main()
