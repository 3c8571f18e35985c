"""A monkey on the real program: a fixed number of random keys, texts (digits,
signs, Latin and Cyrillic letters), clicks on the window and presses of its
buttons, with the message boxes answered as they come. After every event the
program must still be running and answer over AT-SPI; at the end a normal Run
must still give the right result.

The run is repeatable: the seed is printed, and ZORVEL_MONKEY_SEED=<seed>
replays it (ZORVEL_MONKEY_EVENTS changes the number of events)."""

import os
import random
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import FIELDS, IMAGE_SIZE, INITIAL_DATE, RESULTS, middle, readings  # noqa: E402
from zorvel_e2e import (CYRILLIC_LETTERS, ProgramTest, centre, click_at, extents, key, main, type_text,  # noqa: E402
                        wait_for)

SEED = int(os.environ.get("ZORVEL_MONKEY_SEED", "20261222"))
EVENTS = int(os.environ.get("ZORVEL_MONKEY_EVENTS", "400"))
TIME_LIMIT = 40.0  # seconds for the events; the run stops early, and says so, past it
ANSWER_TIMEOUT = 10.0  # a program that takes longer to answer over AT-SPI has hung

# Keys that the window manager keeps for itself (Alt+F4, Alt+Space, Alt+Tab,
# Alt+Esc) are left out, and so is Close's access key.
KEYS = ["Tab", "shift+Tab", "Return", "KP_Enter", "Escape", "space", "BackSpace", "Delete", "Left", "Right",
        "Up", "Down", "Home", "End", "shift+Home", "shift+End", "shift+Left", "ctrl+a", "ctrl+z", "ctrl+y",
        "ctrl+c", "ctrl+x", "ctrl+v", "Insert", "F1", "F2", "Page_Up", "Page_Down", "Menu", "ctrl+Return"]
ACCESS_KEYS = ["alt+Cyrillic_pe", "alt+Cyrillic_PE", "alt+Cyrillic_o", "alt+Cyrillic_O"]
# The letter З alone presses Close while a button has the focus.
LETTERS = CYRILLIC_LETTERS.replace("з", "") + CYRILLIC_LETTERS.upper().replace("З", "")
ALPHABET = ("0123456789" * 4 + "+-$xX .,:'" + "abcdefXYZ" + LETTERS)
# Keys that press the Close button when it has the focus.
CLOSING_KEYS = {"Return", "KP_Enter", "space"}


class Monkey:
    def __init__(self, test, rng):
        self.test = test
        self.rng = rng
        self.log = []
        self.stats = {"boxes answered": 0, "closed by the monkey": 0}
        self.last_could_close = False
        self.focus_seen = [None, None]  # the focus before the last two events

    @property
    def z(self):
        return self.test.z

    def note(self, kind, what, closing=False):
        self.log.append("%d %s %s" % (len(self.log), kind, what))
        self.stats[kind] = self.stats.get(kind, 0) + 1
        self.last_could_close = closing

    def fail(self, why):
        raise AssertionError("%s\nseed %d; the last events:\n  %s" % (why, SEED, "\n  ".join(self.log[-15:])))

    def random_point(self):
        """A point in the window's client area, away from the Close button."""
        wx, wy, ww, wh = extents(self.z.window)
        cx, cy, cw, ch = extents(self.z["bbClose"])
        while True:
            x, y = wx + self.rng.randrange(ww), wy + self.rng.randrange(wh)
            if not (cx - 2 <= x <= cx + cw + 2 and cy - 2 <= y <= cy + ch + 2):
                return x, y

    def event(self, focus):
        """One random event. While Close has the focus the keys that would press
        it are mostly left out, so that the monkey keeps its program."""
        rng = self.rng
        z = self.z
        self.focus_seen = [self.focus_seen[1], focus]
        kind = rng.choices(["key", "text", "click", "image", "button", "field"], [30, 25, 12, 15, 10, 8])[0]
        if kind == "key":
            name = rng.choice(KEYS)
            if focus == "bbClose" and name in CLOSING_KEYS:
                name = "Tab"
            self.note(kind, name, name in CLOSING_KEYS)
            key(name)
        elif kind == "text":
            text = "".join(rng.choice(ALPHABET) for _ in range(rng.choice([1, 1, 2, 3, 4, 8, 30])))
            if focus == "bbClose":
                text = text.replace(" ", "")
            self.note(kind, repr(text), " " in text)
            type_text(text)
        elif kind == "click":
            x, y = self.random_point()
            button = rng.choice([1, 1, 1, 2, 3])
            self.note(kind, "%d at %d,%d" % (button, x, y))
            click_at(x, y, button)
        elif kind == "image":
            x, y = rng.randrange(IMAGE_SIZE[0]), rng.randrange(IMAGE_SIZE[1])
            button = rng.choice([1, 1, 1, 1, 3])
            modifier = rng.choice([None, None, None, "shift", "ctrl"])
            self.note(kind, "%d at %d,%d %s" % (button, x, y, modifier or ""))
            z.click_image(x, y, button, modifier)
        elif kind == "button":
            how = rng.choice(["bnRun", "bnAbout"] + ACCESS_KEYS)
            self.note(kind, how)
            if how in ("bnRun", "bnAbout"):
                click_at(*centre(z[how]))
            else:
                key(how)
        else:
            field = rng.choice(FIELDS)
            self.note(kind, field)
            x, y = centre(z[field])
            click_at(x + rng.randrange(-8, 9), y, 1)
        return kind

    def answer_boxes(self):
        for _ in range(8):
            alert = self.z.open_alert()
            if alert is None:
                return
            how = self.rng.choice(["enter", "esc", "space", "ok", "closebox"])
            self.note("box", how)
            self.stats["boxes answered"] += 1
            self.z.answer(self.z.wait_alert(), how)

    def check(self):
        """The program still runs and answers. It may only have ended with status
        0, and only after a key that presses Close when the focus was on Close
        just before (the focus read may lag a key behind); then a new copy
        carries on."""
        z = self.z
        if not z.alive():
            status = z.proc.returncode
            if status != 0 or not (self.last_could_close and "bbClose" in self.focus_seen):
                self.fail("the program ended with status %s (focus before the last events: %s): %s"
                          % (status, self.focus_seen, z.stderr()))
            self.stats["closed by the monkey"] += 1
            self.test.restart()
            return
        try:
            wait_for(z.responsive, "the program to answer", ANSWER_TIMEOUT)
        except AssertionError:
            self.fail("the program stopped answering over AT-SPI")


class MonkeyTest(ProgramTest):
    def test_monkey(self):
        print("monkey: seed %d, %d events (replay: ZORVEL_MONKEY_SEED=%d)" % (SEED, EVENTS, SEED), file=sys.stderr)
        monkey = Monkey(self, random.Random(SEED))
        start = time.monotonic()
        done = 0
        while done < EVENTS:
            if time.monotonic() - start > TIME_LIMIT:
                print("monkey: time limit reached after %d events" % done, file=sys.stderr)
                break
            done += 1
            monkey.event(self.z.focused())
            monkey.check()
            if self.z.alive():
                monkey.answer_boxes()
        print("monkey: %d events in %.1f s; %s" % (done, time.monotonic() - start,
              ", ".join("%s %d" % kv for kv in sorted(monkey.stats.items()))), file=sys.stderr)

        # Afterwards the program still calculates right.
        z = self.z
        monkey.answer_boxes()
        last = ("5", "12", "1978")
        for date in (INITIAL_DATE, last):
            z.run_date(date)
        z.click_image(*middle(1))
        z.expect_boxes(readings([1], RESULTS[last][1]))
        click_at(*centre(z["bbClose"]))
        self.assertEqual(z.wait_exit(), 0, z.stderr())


if __name__ == "__main__":
    unittest.TestCase.maxDiff = None
    main()
