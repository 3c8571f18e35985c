"""Orca's debug log as the screen reader tests read it (orca_log.py): texts
over several lines and one spoken in pieces, what mouse review spoke, and
which logs show Orca's own race losing a box's text and which show a text lost
otherwise. Needs no
desktop and no Orca."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from orca_log import OrcaLog  # noqa: E402

READING = "Квадрат 5 (интуиция).\n0 - Неоткрытый канал при рождении."


def spoken(text, at="00:19:18.991000"):
    """A "SPEECH OUTPUT:" line as Orca writes it, the lines after the first
    of a text indented."""
    return ["%s - SPEECH OUTPUT: '%s' {'established': False}" % (at, text.replace("\n", "\n" + " " * 18))]


def key_press(name, interrupts=True):
    lines = ["", "vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '%s' (14) vvvvv" % name,
             "00:19:18.988688 - LOCATION: [text: 'День']"]
    if interrupts:
        lines.append("00:19:18.988754 - DEFAULT: Interrupting presentation")
    return lines + ["^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT: '%s' (14) ^^^^^" % name, ""]


FOCUS_INTERRUPT = ["00:19:19.100000 - EVENT MANAGER: Processing object:state-changed:focused",
                   "00:19:19.100100 - DEFAULT: Interrupting presentation"]
CLICK_MISSED = ["00:17:01.643432 - EVENT SYNTHESIZER: Generating b1c mouse event at 716,526",
                "00:17:01.643500 - EVENT SYNTHESIZER: Mouse event possible failure. Pointer didn't move"]
BOX = spoken("alert Zorvel.") + spoken(READING) + spoken("OK button.")


def pointer_moved(*parts):
    """Orca handling the pointer's move, mouse review speaking in it."""
    return (["vvvvv PROCESS OBJECT EVENT mouse:abs vvvvv"] + [line for part in parts for line in part]
            + ["              ^^^^^^^^^^^^^^^^^^^", "^^^^^ PROCESS OBJECT EVENT mouse:abs ^^^^^"])


def log_of(*parts):
    log = OrcaLog()
    data = "\n".join(line for part in parts for line in part) + "\n"
    raw = data.encode("utf-8")
    # Fed in pieces that cut lines and letters, as the log is read while Orca writes it.
    for i in range(0, len(raw), 7):
        log.feed(raw[i:i + 7])
    return log


class OrcaLogTest(unittest.TestCase):
    def test_utterances_whole_however_the_log_is_cut(self):
        log = log_of(spoken("День text."), BOX)
        self.assertEqual(log.utterances, ["День text.", "alert Zorvel.", READING, "OK button."])

    def test_what_mouse_review_spoke_is_told_apart(self):
        # A busy machine: the box read under the pointer, then announced.
        log = log_of(pointer_moved(spoken("alert Zorvel."), spoken(READING + " label.")), BOX)
        self.assertEqual(log.by_mouse_review, [True, True, False, False, False])
        self.assertEqual(len(log.by_mouse_review), len(log.utterances))

    def test_which_logs_show_orca_losing_the_text_by_its_own_race(self):
        cases = [
            # name, log, Orca's race
            ("a key press handled after the box was spoken", (key_press("Control_L", False), BOX, key_press("5")),
             True),
            ("the key press handled first, as it should be", (key_press("5"), BOX), False),
            ("a key press that stops nothing", (BOX, key_press("5", interrupts=False)), False),
            ("speech stopped by an event of the program's", (BOX, FOCUS_INTERRUPT), False),
            ("the text never spoken", (spoken("alert Zorvel."), key_press("5")), False),
            ("another text spoken and stopped", (spoken("Пуск"), key_press("5")), False),
            ("Orca's own click missed", (CLICK_MISSED, spoken("alert Zorvel.")), True),
            ("Orca's own click missed, and the text spoken all the same", (CLICK_MISSED, BOX), False),
        ]
        for name, parts, race in cases:
            with self.subTest(name):
                found = log_of(*parts).race(0, READING)
                self.assertEqual(found is not None, race, found)

    def test_only_the_log_after_the_mark_counts(self):
        earlier = (BOX, key_press("5"), CLICK_MISSED)
        log = log_of(*earlier, spoken("Пуск"))
        since = len(log_of(*earlier).lines)
        self.assertIsNotNone(log.race(0, READING))
        self.assertIsNone(log.race(since, READING))
        self.assertIsNone(log.race(since, "Пуск"))

    def test_the_lines_that_show_the_race_are_given(self):
        found = log_of(BOX, key_press("5")).race(0, READING)
        self.assertIn("SPEECH OUTPUT", found[0])
        self.assertIn("ATSPI_KEY_PRESSED_EVENT: '5'", found[1])
        self.assertIn("Interrupting presentation", found[2])


if __name__ == "__main__":
    unittest.main(verbosity=2)
