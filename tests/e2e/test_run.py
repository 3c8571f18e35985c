"""The Run command, driven from the keyboard: dates typed key by key, Enter from
field to field, Run pressed; the arrival sentence and the square read back
through the accessibility layer."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import (APP_TITLE, EMPTY_SQUARE, INITIAL_ARRIVAL, INITIAL_DATE, INITIAL_SQUARE, RESULTS,  # noqa: E402
                    calculation_error)
from zorvel_e2e import ProgramTest, centre, click_at, key, main  # noqa: E402


class RunTest(ProgramTest):
    def test_start_state(self):
        z = self.z
        self.assertEqual(z.date(), INITIAL_DATE)
        self.assertFocusSelected("edDay")
        self.assertEqual(z.prihod(), "")
        self.assertEqual(z.square(), EMPTY_SQUARE)

    def test_initial_date_with_alt_access_key(self):
        z = self.z
        z.run_date()
        # The fields keep their texts and Run does not move the focus.
        self.assertEqual(z.date(), INITIAL_DATE)
        z.wait_focus("edDay")

    def test_typed_dates_one_after_another(self):
        """Each date is typed into the same window; each Run replaces the sentence
        and the square of the one before. Enter goes from field to field and,
        from the year, to Run, where a further Enter runs the calculation."""
        z = self.z
        for date in RESULTS:
            if date == INITIAL_DATE:
                continue
            with self.subTest(date=date):
                z.type_date(*date)
                key("Return")
                z.wait_focus("bnRun")
                key("Return")
                z.wait_result(date)
                self.assertEqual(z.date(), date)

    def test_space_and_click_press_run(self):
        z = self.z
        date = ("5", "12", "1978")
        z.type_date(*date)
        key("Tab")
        z.wait_focus("bnRun")
        key("space")
        z.wait_result(date)
        z.type_date(*INITIAL_DATE)
        click_at(*centre(z["bnRun"]))
        z.wait_result(INITIAL_DATE)

    def test_calculation_error_changes_nothing(self):
        """Day 9, month 1, year 2000 pass the checks, but the calculation fails:
        the general error box, with its stop icon and the full stop added, and the
        sentence and the square of the Run before stay as they were."""
        z = self.z
        z.run_date()
        z.type_date("9", "1", "2000")
        z.run_command()
        alert = z.wait_alert()
        self.assertEqual(alert.text, calculation_error("-"))
        self.assertEqual(alert.title, APP_TITLE)
        self.assertEqual(alert.button_names, ["OK"])
        self.assertTrue(alert.has_icon, "the error box shows no stop icon")
        z.answer(alert, "enter")
        self.assertEqual(z.prihod(), INITIAL_ARRIVAL)
        self.assertEqual(z.square(), INITIAL_SQUARE)
        # The focus is not moved to a field.
        z.wait_focus("edYear")
        self.assertEqual(z.text("edYear"), "2000")

    def test_texts_that_pass_the_checks_but_not_the_calculation(self):
        z = self.z
        cases = [
            ((" 7", "12", "1978"), " "),
            (("+7", "12", "1978"), "+"),
            (("$1F", "12", "1978"), "$"),
            (("10", "12", "0x7D0"), "x"),
        ]
        for date, character in cases:
            with self.subTest(date=date):
                z.type_date(*date)
                z.run_command()
                alert = z.wait_alert()
                self.assertEqual(alert.text, calculation_error(character))
                z.answer(alert, "esc")
                self.assertEqual(z.prihod(), "")
                self.assertEqual(z.square(), EMPTY_SQUARE)


if __name__ == "__main__":
    main()
