"""The program with Orca, a real screen reader: what a blind user hears at the
start, going round the window with Tab, after Run, at a failing day, at a
reading opened from the keyboard, and when moving by words in a field; what
Orca's flat review finds in the window. Every test has an Orca and a program
of its own (zorvel_orca.ScreenReader). Orca 43 (Debian 12) and Orca 48
(Debian 13) say some things differently; where both ways tell the user the
same, either is accepted, and what the program says must be heard whole and
up to date with both."""

import os
import re
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_e2e import (DAY_RANGE, WINDOW_TITLE, Zorvel, key, main, park_mouse,  # noqa: E402
                        wait_for)
from zorvel_orca import ScreenReader, matches  # noqa: E402

# The window: "<title> frame." (Orca 43); "<title> frame" when it first
# appears and "<title>" when it comes back after a box (Orca 48).
WINDOW = re.compile(re.escape(WINDOW_TITLE) + r"( frame\.?)?")
ALERT = "alert Zorvel."


def button(name):
    """A button: "<name> push button." (Orca 43) or "<name> button." (Orca 48)."""
    return re.compile(re.escape(name) + r" (push )?button\.")


OK = button("OK")
INITIAL_RESULT = "Ты пришёл на землю в 14-й раз. Ряды: 5 3 0; 0 0 0; 2 1 3"
SECOND_RESULT = "Ты пришёл на землю в 7-й раз. Ряды: 2 3 0; 2 0 0; 0 0 0"
# A notification that comes into view is spoken with its role, "notification",
# before its text, in one utterance (Orca 43) or two (Orca 48); an announcement
# (object:announcement, from Qt 6.8 on) is spoken as its text alone.
ROLE = "notification"


def announcement(text):
    """What Orca says of the announcement text, its role word aside."""
    return re.compile(r"(?:%s )?%s\.?" % (ROLE, re.escape(text)))


INITIAL_ANNOUNCEMENT = announcement(INITIAL_RESULT)
# The first square comes with the keys that read its cells.
FIRST_RESULT = INITIAL_RESULT + ". Клавиши с Ctrl+1 по Ctrl+9 показывают текст квадратов"
FIRST_ANNOUNCEMENT = announcement(FIRST_RESULT)
CELL_5 = ("Квадрат 5 (интуиция).\r\n0 - Неоткрытый канал при рождении.\r\n"
          "Эти люди всегда стараются что-то предпринять,\r\nчто-то сделать, всегда в раздумьях,\r\n"
          "в эксперименте, в расчётах. Жизненный опыт\r\nпоказывает  что этим человеком будет\r\n"
          "сделано много ошибок. Этим людям тяжело жить.\r\nВсё что им даётся они пробиваю своей головой.")

# Where each Tab from the start goes, and what Orca says there: the name and
# role, then the hint.
TAB_ROUND = [
    ("edMonth", ["Месяц text.", "Ввод месяца рождения."]),
    ("edYear", ["Год text.", "Ввод года рождения."]),
    ("bnRun", [button("Пуск"), "Жми - для подсчёта."]),
    ("bnAbout", [button("О программе")]),
    ("bbClose", [button("Закрыть"), "Уйти."]),
    ("edDay", ["День text.", "Ввод дня рождения."]),
]

# Flat review: keypad 8 reads the line of the focus, 7 the one above, 9 the one
# below, sent as KP_Up, KP_Home and KP_Prior: with Num Lock on, Orca 48 leaves
# the keypad's digits to the program (a field would get an "8"). Orca may say
# "num lock on" on its way; that is not part of the window.
NUM_LOCK = "num lock on"
# The lines from the day field's down, as flat review groups the controls.
# Flat review from the day field down: the fields and buttons, and beside them
# the square's middle and bottom rows of cells, with their counts after a Run.
REVIEW_LINES = ["День: 10", "Пуск",
                "Квадрат 4 (здоровье) Квадрат 5 (интуиция) Квадрат 6 (заземлённость)",
                "Месяц: 12", "Закрыть",
                "Квадрат 7 (талант) Квадрат 8 (обязательность) Квадрат 9 (ум)",
                "Год: 1978", "О программе"]
REVIEW_LINES_AFTER_RUN = ["День: 10", "Пуск",
                          "Квадрат 4 (здоровье): 0 Квадрат 5 (интуиция): 0 Квадрат 6 (заземлённость): 0",
                          "Месяц: 12", "Закрыть",
                          "Квадрат 7 (талант): 2 Квадрат 8 (обязательность): 1 Квадрат 9 (ум): 3",
                          "Год: 1978", "О программе", "Ты пришёл на землю в 14-й раз"]


class ScreenReaderTest(unittest.TestCase):
    # Further lines for Orca's settings.
    ORCA_SETTINGS = ()

    def setUp(self):
        park_mouse()
        self.sr = ScreenReader(settings=self.ORCA_SETTINGS)
        self.addCleanup(self.sr.stop)
        self.sr.start()
        self.start_mark = self.sr.mark()
        self.z = Zorvel()
        self.addCleanup(self.z.stop)

    def press(self, *keys, expect, quiet=0.5):
        """Presses keys and waits until Orca has said expect, in that order, and
        then nothing for a moment; returns all that it said."""
        mark = self.sr.mark()
        key(*keys)
        self.sr.wait_spoken(expect, mark)
        self.sr.settle(quiet)
        return self.sr.spoken(mark)

    def assertHeardOnce(self, said, text):
        """Of all that was said, the announcement of text alone, once, its role
        word aside."""
        heard = [s for s in said if s not in (ROLE, NUM_LOCK)]
        self.assertEqual(len(heard), 1, said)
        self.assertIsNotNone(announcement(text).fullmatch(heard[0]), said)

    def assertStillAnswers(self):
        """The program answers over AT-SPI, and Orca hears it move on."""
        self.assertTrue(self.z.alive(), self.z.stderr())
        self.assertTrue(wait_for(self.z.responsive, "the program to answer"))

    def review_down(self, lines):
        """Reads the window in flat review from the line of the focus down and
        checks that lines are its lines, the last one last: a further step down
        stays on it."""
        self.press("KP_Up", expect=[lines[0]], quiet=0.3)
        for line in lines[1:]:
            self.press("KP_Prior", expect=[line], quiet=0.3)
        # At the last line Orca may say it again or nothing.
        self.press("KP_Prior", expect=[], quiet=0.3)
        said = self.press("KP_Up", expect=[lines[-1]], quiet=0.3)
        self.assertEqual([s for s in said if s != NUM_LOCK], [lines[-1]])

    def test_start_speaks_the_window_then_the_day_field(self):
        said = self.sr.wait_spoken([WINDOW, "День text.", "Ввод дня рождения."], self.start_mark)
        # The group's title is no text of its own: Orca names it only as the
        # group the field sits in ("Введите дату рождения: panel").
        self.assertNotIn("Введите дату рождения:", said)
        self.assertEqual(self.z.focused(), "edDay")

    def test_field_values_are_spoken_whole(self):
        self.sr.wait_spoken([WINDOW, "День text.", "10 selected."], self.start_mark)
        self.sr.settle()
        self.press("Tab", expect=["Месяц text.", "12 selected."])
        self.press("Tab", expect=["Год text.", "1978 selected."])

    def test_tab_goes_round_fields_and_buttons(self):
        self.sr.wait_spoken([WINDOW, "День text."], self.start_mark)
        self.sr.settle()
        for control, expected in TAB_ROUND:
            with self.subTest(to=control):
                said = self.press("Tab", expect=expected)
                self.z.wait_focus(control)
                # Only the control that has the focus is spoken, and only once.
                for utterance in expected:
                    self.assertEqual(sum(matches(utterance, s) for s in said), 1, said)

    def test_run_announces_the_sentence_and_the_rows(self):
        z = self.z
        self.sr.wait_spoken([WINDOW, "День text."], self.start_mark)
        z.tab_to("bnRun")
        self.sr.settle()
        said = self.press("Return", expect=[FIRST_ANNOUNCEMENT])
        self.assertHeardOnce(said, FIRST_RESULT)
        self.assertEqual(z.focused(), "bnRun")
        # The synthesizer gets it whole, Cyrillic included.
        recorded = "".join(self.sr.recorded_texts())
        self.assertIn(FIRST_RESULT, recorded)

        # Run again from the year field with another date: the new result, not
        # the first one again, with the focus left where it was.
        z.type_date("1", "1", "2000")
        self.sr.settle()
        said = self.press("alt+Cyrillic_pe", expect=[announcement(SECOND_RESULT)])
        self.assertHeardOnce(said, SECOND_RESULT)
        self.assertEqual(z.focused(), "edYear")
        # And once more with the first date: heard again, though the last
        # announcement of this window said something else in between.
        z.type_date("10", "12", "1978")
        self.sr.settle()
        said = self.press("alt+Cyrillic_pe", expect=[INITIAL_ANNOUNCEMENT])
        self.assertHeardOnce(said, INITIAL_RESULT)

    def test_failing_day_speaks_the_box_once_then_the_field(self):
        z = self.z
        z.type_date("32", "12", "1978")
        self.sr.settle()
        said = self.press("alt+Cyrillic_pe", expect=[ALERT, DAY_RANGE, OK])
        self.assertEqual(said.count(DAY_RANGE), 1, said)
        self.assertFalse([s for s in said if s.startswith(ROLE) or "пришёл" in s], said)
        said = self.press("Return", expect=[WINDOW, "День text.", "Ввод дня рождения."])
        self.assertNotIn(DAY_RANGE, said)
        z.wait_focus("edDay")

    def test_ctrl_5_speaks_the_reading_of_cell_5(self):
        z = self.z
        self.sr.wait_spoken([WINDOW, "День text."], self.start_mark)
        self.sr.settle()
        self.press("alt+Cyrillic_pe", expect=[FIRST_ANNOUNCEMENT])
        said = self.press("ctrl+5", expect=[ALERT, CELL_5, OK])
        self.assertEqual(said.count(CELL_5), 1, said)
        self.press("Return", expect=[WINDOW, "День text."])
        z.wait_focus("edDay")
        self.assertEqual(z.text("edDay"), "10")

    def test_ctrl_left_and_right_in_a_field(self):
        z = self.z
        self.sr.wait_spoken([WINDOW, "День text."], self.start_mark)
        self.sr.settle()
        # From the end of "10", a word back and a word on; each is spoken, and
        # the program goes on answering.
        self.press("End", expect=[])
        # Orca speaks the word when its key listener has heard the key before
        # the caret's event arrives, and the character at the caret otherwise
        # ("1" at the start, "blank" at the end); on a busy machine either
        # comes first. What must hold is that it speaks and the program answers.
        for keys, spoken in (("ctrl+Left", {"10", "1"}), ("ctrl+Right", {"10", "blank"})):
            with self.subTest(keys=keys):
                mark = self.sr.mark()
                key(keys)
                wait_for(lambda: spoken & set(self.sr.spoken(mark)), "Orca to speak at %s" % keys)
                self.sr.settle(0.5)
                self.assertStillAnswers()
        self.press("Tab", expect=["Месяц text."])
        z.wait_focus("edMonth")

    def test_flat_review_finds_no_phantom_line_and_then_the_sentence(self):
        self.sr.wait_spoken([WINDOW, "День text."], self.start_mark)
        self.sr.settle()
        # The empty arrival label is no line of its own.
        self.review_down(REVIEW_LINES)
        self.press("alt+Cyrillic_pe", expect=[FIRST_ANNOUNCEMENT])
        # Flat review reads the window anew once the focus has moved; the
        # announcement is no line of the window.
        self.press("Tab", expect=["Месяц text."])
        self.press("shift+Tab", expect=["День text."])
        self.review_down(REVIEW_LINES_AFTER_RUN)

if __name__ == "__main__":
    main()
