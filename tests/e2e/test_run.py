"""The Run command, driven from the keyboard: dates typed key by key, Enter from
field to field, Run pressed; the arrival sentence and the square read back
through the accessibility layer."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_e2e import (EMPTY_SQUARE, INITIAL_ARRIVAL, INITIAL_ROWS, ProgramTest, arrival, centre,  # noqa: E402
                        click_at, key, main, not_an_integer, rows)

# Typed date, arrival number, counts of the cells 1 to 9.
DATES = [
    (("5", "12", "1978"), 13, (2, 2, 3, 0, 2, 1, 1, 1, 1)),
    (("05", "12", "1978"), 13, (2, 1, 4, 0, 1, 2, 1, 1, 1)),  # a leading zero counts in the digit string
    (("1", "1", "2000"), 7, (2, 3, 0, 2, 0, 0, 0, 0, 0)),  # adjacent zeros
    (("3", "1", "2000"), 5, (1, 1, 1, 0, 0, 2, 0, 0, 0)),  # a zero third working number
    (("1", "1", "1891"), 12, (7, 1, 1, 0, 0, 0, 0, 1, 2)),  # the first year accepted
    (("31", "2", "2050"), 10, (2, 2, 2, 1, 1, 0, 2, 0, 0)),  # no check across fields; the last year
    (("011", "11", "1914"), 14, (10, 0, 0, 1, 0, 0, 0, 0, 3)),  # the largest count
]


class RunTest(ProgramTest):
    def test_start_state(self):
        z = self.z
        self.assertEqual([z.text(f) for f in ("edDay", "edMonth", "edYear")], ["10", "12", "1978"])
        self.assertFocusSelected("edDay")
        self.assertEqual(z.prihod(), "")
        self.assertEqual(z.square(), EMPTY_SQUARE)

    def test_initial_date_with_alt_access_key(self):
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        z.wait_square(INITIAL_ROWS)
        # The fields keep their texts and Run does not move the focus.
        self.assertEqual([z.text(f) for f in ("edDay", "edMonth", "edYear")], ["10", "12", "1978"])
        z.wait_focus("edDay")

    def test_typed_dates_one_after_another(self):
        """Each date is typed into the same window; each Run replaces the sentence
        and the square of the one before. Enter goes from field to field and,
        from the year, to Run, where a further Enter runs the calculation."""
        z = self.z
        for date, number, counts in DATES:
            with self.subTest(date=date):
                z.type_date(*date)
                key("Return")
                z.wait_focus("bnRun")
                key("Return")
                z.wait_prihod(arrival(number))
                z.wait_square(rows(counts))
                self.assertEqual([z.text(f) for f in ("edDay", "edMonth", "edYear")], list(date))

    def test_space_and_click_press_run(self):
        z = self.z
        z.type_date("5", "12", "1978")
        key("Tab")
        z.wait_focus("bnRun")
        key("space")
        z.wait_prihod(arrival(13))
        z.type_date("10", "12", "1978")
        click_at(*centre(z["bnRun"]))
        z.wait_prihod(INITIAL_ARRIVAL)
        z.wait_square(INITIAL_ROWS)

    def test_calculation_error_changes_nothing(self):
        """Day 9, month 1, year 2000 pass the checks, but the calculation fails:
        the general error box, with its stop icon and the full stop added, and the
        sentence and the square of the Run before stay as they were."""
        z = self.z
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        z.type_date("9", "1", "2000")
        z.run_command()
        alert = z.wait_alert()
        self.assertEqual(alert.text, not_an_integer("-") + ".")
        self.assertEqual(alert.title, "Zorvel")
        self.assertEqual(alert.button_names, ["OK"])
        self.assertTrue(alert.has_icon, "the error box shows no stop icon")
        z.answer(alert, "enter")
        self.assertEqual(z.prihod(), INITIAL_ARRIVAL)
        self.assertEqual(z.square(), INITIAL_ROWS)
        # The focus is not moved to a field.
        z.wait_focus("edYear")
        self.assertEqual(z.text("edYear"), "2000")

    def test_texts_that_pass_the_checks_but_not_the_calculation(self):
        z = self.z
        cases = [
            ((" 7", "12", "1978"), not_an_integer(" ") + "."),
            (("+7", "12", "1978"), not_an_integer("+") + "."),
            (("$1F", "12", "1978"), not_an_integer("$") + "."),
            (("10", "12", "0x7D0"), not_an_integer("x") + "."),
        ]
        for date, message in cases:
            with self.subTest(date=date):
                z.type_date(*date)
                z.run_command()
                alert = z.wait_alert()
                self.assertEqual(alert.text, message)
                z.answer(alert, "esc")
                self.assertEqual(z.prihod(), "")
                self.assertEqual(z.square(), EMPTY_SQUARE)


if __name__ == "__main__":
    main()
