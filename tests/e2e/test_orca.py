"""The program with Orca, a real screen reader: what a blind user hears at the
start, going round the window with Tab, after Run, at a failing day, at a
reading opened from the keyboard, and when moving by words in a field; what
Orca's flat review finds in the window. Every test has an Orca and a program
of its own (zorvel_orca.ScreenReader). Orca 43 (Debian 12) and Orca 48
(Debian 13) say some things differently; where both ways tell the user the
same, either is accepted, and what the program says must be heard whole and
up to date with both."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import (TestCase, APP_TITLE, ARRIVAL, FIELDS, GROUP_TITLE, DAY_RANGE, HINTS, INITIAL_ARRIVAL,  # noqa: E402
                    INITIAL_COUNTS, INITIAL_DATE, LABEL_OF, NAMES, RESULTS, RUN_KEY, TAB_ORDER, WINDOW_TITLE,
                    announcement, cell_key, cell_name, readings, CELL_KEYS)
from zorvel_e2e import Zorvel, centre, click_at, key, main, move_mouse, park_mouse, wait_for  # noqa: E402
from zorvel_orca import (NOTIFICATION, NUM_LOCK, ScreenReader, alert, button, field, matches,  # noqa: E402
                         notification, selected, sentence, window, containing)

WINDOW = window(WINDOW_TITLE)
ALERT = alert(APP_TITLE)
OK = button("OK")
DAY = field(NAMES["edDay"])
DAY_HINT = sentence(HINTS["edDay"])
# A Run's announcement: the first square of the window comes with the keys
# that read its cells.
INITIAL_RESULT = announcement(*RESULTS[INITIAL_DATE])
FIRST_RESULT = announcement(*RESULTS[INITIAL_DATE], first=True)
SECOND_DATE = ("1", "1", "2000")
SECOND_RESULT = announcement(*RESULTS[SECOND_DATE])
CELL_5 = readings([5])[0]
# How many boxes a test opens again where Orca lost one by a race of its own
# (ScreenReader.race) before it fails.
ORCA_RACES = 3


# «Пуск»'s description: its hint, and the keys that read the cells.
DESCRIPTIONS = dict(HINTS, bnRun=HINTS["bnRun"] + ". " + CELL_KEYS)


def spoken(control):
    """What Orca says as a control takes the focus: its name and role, then its
    description (its hint), which Orca leaves out where it repeats the name."""
    said = [field(NAMES[control]) if control in FIELDS else button(NAMES[control])]
    return said + ([sentence(DESCRIPTIONS[control])] if DESCRIPTIONS[control] != NAMES[control] else [])


# Where each Tab from the start goes, and what Orca says there.
TAB_ROUND = [(control, spoken(control)) for control in TAB_ORDER[1:] + TAB_ORDER[:1]]

def review_lines(counts=None):
    """Flat review from the day field down: each field with its label and the
    button beside it, and beside the first two the square's middle and bottom
    rows of cells, with their counts after a Run; then the arrival sentence,
    where there is one."""
    def cells(first):
        return " ".join(cell_name(c, None if counts is None else counts[c - 1]) for c in range(first, first + 3))

    def labelled(control):
        return "%s %s" % (NAMES[LABEL_OF[control]], INITIAL_DATE[FIELDS.index(control)])
    return ([labelled("edDay"), NAMES["bnRun"], cells(4), labelled("edMonth"), NAMES["bbClose"], cells(7),
             labelled("edYear"), NAMES["bnAbout"]] + ([INITIAL_ARRIVAL] if counts else []))


class ScreenReaderTest(TestCase):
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
        self.races = 0

    def press(self, *keys, expect, quiet=0.5):
        """Presses keys and waits until Orca has said expect, in that order, and
        then nothing for a moment; returns all that it said."""
        mark = self.sr.mark()
        key(*keys)
        self.sr.wait_spoken(expect, mark)
        self.sr.settle(quiet)
        return self.sr.spoken(mark)

    def open_box(self, open_it, text, expect):
        """Opens a box with open_it(), checks that the program shows text in it,
        and waits until Orca has said expect in order; returns the box and all
        that Orca said but what mouse review read under the pointer (Orca's
        click in flat review leaves the pointer where the box comes up). Where Orca's log shows that Orca lost the text by a race
        of its own (ScreenReader.race), the box is closed and opened again, up
        to ORCA_RACES times in a test; the last try is judged on what Orca said
        all the same."""
        while True:
            mark, log_mark = self.sr.mark(), self.sr.log_mark()
            open_it()
            alert = self.z.wait_alert()
            self.assertEqual(alert.text, text)
            try:
                self.sr.wait_spoken(expect, mark)
            except AssertionError:
                pass
            self.sr.settle(0.5)
            said = self.sr.spoken(mark, mouse_review=False)
            race = self.sr.race(log_mark, text)
            if race is None:
                return alert, said
            again = self.races < ORCA_RACES
            print("zorvel orca: Orca's own race%s: %r; Orca said %r"
                  % (", the box opened again" if again else ", judged as it is", race, said), file=sys.stderr)
            if not again:
                return alert, said
            self.races += 1
            self.close_box(alert)
            park_mouse()

    def type_date(self, *date):
        """Types a date, and waits until Orca has said the year field, where
        typing ends, and then nothing for a moment: on a busy machine Orca may
        stay silent for a while before it gets to the focus."""
        mark = self.sr.mark()
        self.z.type_date(*date)
        self.sr.wait_spoken([field(NAMES["edYear"])], mark)
        self.sr.settle()

    def close_box(self, alert):
        """Closes a box, and waits until Orca has said the window and the day
        field, where the focus comes back, and then nothing for a moment."""
        mark = self.sr.mark()
        self.z.answer(alert)
        self.z.wait_window_active()
        self.sr.wait_spoken([WINDOW, DAY], mark)
        self.sr.settle(0.5)

    def assertHeardOnce(self, said, text):
        """Of all that was said, the announcement of text alone, once, its role
        word aside."""
        heard = [s for s in said if s not in (NOTIFICATION, NUM_LOCK)]
        self.assertEqual(len(heard), 1, said)
        self.assertIsNotNone(notification(text).fullmatch(heard[0]), said)

    def assertStillAnswers(self):
        """The program answers over AT-SPI, and Orca hears it move on."""
        self.assertTrue(self.z.alive(), self.z.stderr())
        self.assertTrue(wait_for(self.z.responsive, "the program to answer"))

    def review_down(self, lines):
        """Reads the window in flat review from the line of the focus down and
        checks that lines are its lines, the last one last: a further step down
        stays on it. Keypad 8 reads the line of the focus, 9 the one below,
        sent as KP_Up and KP_Prior: with Num Lock on, Orca 48 leaves the
        keypad's digits to the program (a field would get an "8")."""
        self.press("KP_Up", expect=[lines[0]], quiet=0.3)
        for line in lines[1:]:
            self.press("KP_Prior", expect=[line], quiet=0.3)
        # At the last line Orca may say it again or nothing.
        self.press("KP_Prior", expect=[], quiet=0.3)
        said = self.press("KP_Up", expect=[lines[-1]], quiet=0.3)
        self.assertEqual([s for s in said if s != NUM_LOCK], [lines[-1]])

    def test_start_speaks_the_window_then_the_day_field(self):
        said = self.sr.wait_spoken([WINDOW, DAY, DAY_HINT], self.start_mark)
        # The group's title is no text of its own: Orca names it only as the
        # group the field sits in ("Введите дату рождения: panel").
        self.assertNotIn(GROUP_TITLE, said)
        self.assertEqual(self.z.focused(), "edDay")

    def test_field_values_are_spoken_whole(self):
        self.sr.wait_spoken([WINDOW, DAY, selected(INITIAL_DATE[0])], self.start_mark)
        self.sr.settle()
        for control, text in zip(FIELDS[1:], INITIAL_DATE[1:]):
            self.press("Tab", expect=[field(NAMES[control]), selected(text)])

    def test_tab_goes_round_fields_and_buttons(self):
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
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
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
        z.tab_to("bnRun")
        self.sr.settle()
        said = self.press("Return", expect=[notification(FIRST_RESULT)])
        self.assertHeardOnce(said, FIRST_RESULT)
        self.assertEqual(z.focused(), "bnRun")
        # The synthesizer gets it whole, Cyrillic included.
        recorded = "".join(self.sr.recorded_texts())
        self.assertIn(FIRST_RESULT, recorded)

        # Run again from the year field with another date: the new result, not
        # the first one again, with the focus left where it was.
        self.type_date(*SECOND_DATE)
        said = self.press(RUN_KEY, expect=[notification(SECOND_RESULT)])
        self.assertHeardOnce(said, SECOND_RESULT)
        self.assertEqual(z.focused(), "edYear")
        # And once more with the first date: heard again, though the last
        # announcement of this window said something else in between.
        self.type_date(*INITIAL_DATE)
        said = self.press(RUN_KEY, expect=[notification(INITIAL_RESULT)])
        self.assertHeardOnce(said, INITIAL_RESULT)

    def test_failing_day_speaks_the_box_once_then_the_field(self):
        z = self.z
        self.type_date("32", "12", "1978")
        _, said = self.open_box(lambda: key(RUN_KEY), DAY_RANGE, [ALERT, DAY_RANGE, OK])
        self.assertEqual(said.count(DAY_RANGE), 1, said)
        self.assertFalse([s for s in said if s.startswith(NOTIFICATION) or ARRIVAL.split("%d")[0] in s], said)
        said = self.press("Return", expect=[WINDOW, DAY, DAY_HINT])
        self.assertNotIn(DAY_RANGE, said)
        z.wait_focus("edDay")

    def test_ctrl_5_speaks_the_reading_of_cell_5(self):
        z = self.z
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
        self.sr.settle()
        self.press(RUN_KEY, expect=[notification(FIRST_RESULT)])
        _, said = self.open_box(lambda: key(cell_key(5)), CELL_5, [ALERT, CELL_5, OK])
        self.assertEqual(said.count(CELL_5), 1, said)
        self.press("Return", expect=[WINDOW, DAY])
        z.wait_focus("edDay")
        self.assertEqual(z.text("edDay"), INITIAL_DATE[0])

    def test_ctrl_left_and_right_in_a_field(self):
        z = self.z
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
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
        self.press("Tab", expect=[field(NAMES["edMonth"])])
        z.wait_focus("edMonth")

    def test_flat_review_finds_no_phantom_line_and_then_the_sentence(self):
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
        self.sr.settle()
        # The empty arrival label is no line of its own.
        self.review_down(review_lines())
        self.press(RUN_KEY, expect=[notification(FIRST_RESULT)])
        # Flat review reads the window anew once the focus has moved; the
        # announcement is no line of the window.
        self.press("Tab", expect=[field(NAMES["edMonth"])])
        self.press("shift+Tab", expect=[DAY])
        self.review_down(review_lines(INITIAL_COUNTS))

    # -- a cell's reading, however its box is opened --------------------------------

    def cell(self, number):
        return [c for c in self.z.image if c is not None][number - 1]

    def open_by_click(self):
        # As a user points, then clicks: with mouse review on, Orca says the
        # cell under the pointer before the click.
        move_mouse(*centre(self.cell(5)))
        self.sr.settle(0.5)
        click_at(*centre(self.cell(5)))

    def open_by_flat_review(self):
        # From the day field's line down to the line of the middle row of
        # cells, whose first item is cell 4; its click goes to its middle.
        lines = review_lines(INITIAL_COUNTS)
        self.press("KP_Up", expect=[lines[0]], quiet=0.3)
        self.press("KP_Prior", expect=[lines[1]], quiet=0.3)
        self.press("KP_Prior", expect=[lines[2]], quiet=0.3)
        key("KP_Divide")

    def open_by_press_action(self):
        self.cell(5).queryAction().doAction(0)

    def open_by_key(self):
        key(cell_key(5))

    def assertReadingHeard(self, way, reading=CELL_5):
        """Opens a cell's box the given way, ZORVEL_ORCA_REPEATS times (2 unless
        told), and checks each time that Orca says the box, its whole reading
        once, and its button."""
        z = self.z
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
        self.sr.settle()
        self.press(RUN_KEY, expect=[notification(FIRST_RESULT)])
        repeats = int(os.environ.get("ZORVEL_ORCA_REPEATS", "2"))
        heard = []
        for attempt in range(repeats):
            alert, said = self.open_box(way, reading, [ALERT, reading, OK])
            heard.append(said)
            self.close_box(alert)
            park_mouse()
        print("%s, %d times: %r" % (way.__name__, repeats, heard), file=sys.stderr)
        for said in heard:
            self.assertTrue(any(matches(ALERT, s) for s in said), said)
            self.assertEqual(sum(reading in s for s in said), 1, said)
            self.assertEqual([s for s in said if s == reading], [reading], said)

    def test_a_click_on_a_cell_speaks_its_reading(self):
        self.assertReadingHeard(self.open_by_click)

    def test_flat_review_click_on_a_cell_speaks_its_reading(self):
        self.assertReadingHeard(self.open_by_flat_review, readings([4])[0])

    def test_a_cell_press_action_speaks_its_reading(self):
        self.assertReadingHeard(self.open_by_press_action)

    def test_ctrl_5_speaks_the_reading_every_time(self):
        self.assertReadingHeard(self.open_by_key)

    def test_where_am_i_on_run_tells_the_keys_of_the_cells(self):
        z = self.z
        self.sr.wait_spoken([WINDOW, DAY], self.start_mark)
        self.sr.settle()
        # A Tab round hears the keys once, at «Пуск», with its hint.
        said = []
        for control, expected in TAB_ROUND:
            said += self.press("Tab", expect=expected)
            z.wait_focus(control)
            if control == "bnRun":
                # Where Am I there tells them again.
                where = self.press("KP_Enter", expect=[containing(CELL_KEYS)])
                print("Where Am I on Run: %r" % where, file=sys.stderr)
                self.assertEqual(sum(CELL_KEYS in s for s in where), 1, where)
        print("a Tab round: %r" % said, file=sys.stderr)
        self.assertEqual(sum(CELL_KEYS in s for s in said), 1, said)


if __name__ == "__main__":
    main()
