"""The date fields as a screen reader asks about their text, straight over
AT-SPI: every unit question (getTextAtOffset, getTextBeforeOffset,
getTextAfterOffset with each boundary type, getStringAtOffset with each
granularity) at every offset from 0 to the length and a few outside answers
within a deadline and rightly; the attribute run at each offset holds the
offset; character boxes, caret, selection and editing work as before. A
question that hangs the program fails the test (each call gives up after the
deadline) and the program is asked afterwards whether it still answers.

Offsets are those of Qt's strings, in UTF-16 code units: an emoji outside the
Basic Multilingual Plane takes two."""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import FIELDS, INITIAL_DATE, NAMES  # noqa: E402
from zorvel_e2e import (Atspi, GLib, ProgramTest, centre, click_at, extents, key, main, pyatspi,  # noqa: E402
                        selections, type_text, wait_for)

# Every call over AT-SPI must answer within this many seconds; a program that
# loops answers never, and the call fails with a timeout.
DEADLINE = 3
# Putting a million characters into a field lays them out first.
LONG_TEXT_DEADLINE = 60

CHAR, WORD, SENTENCE, LINE = "char", "word", "sentence", "line"
# Qt's bridge asks its one word question for both word boundary types, its one
# sentence question for both sentence types, and so on.
BOUNDARIES = {
    pyatspi.TEXT_BOUNDARY_CHAR: CHAR,
    pyatspi.TEXT_BOUNDARY_WORD_START: WORD,
    pyatspi.TEXT_BOUNDARY_WORD_END: WORD,
    pyatspi.TEXT_BOUNDARY_SENTENCE_START: SENTENCE,
    pyatspi.TEXT_BOUNDARY_SENTENCE_END: SENTENCE,
    pyatspi.TEXT_BOUNDARY_LINE_START: LINE,
    pyatspi.TEXT_BOUNDARY_LINE_END: LINE,
}
GRANULARITIES = range(5)  # char, word, sentence, line, paragraph


def units16(text):
    """The text as UTF-16 code units, as Qt counts offsets."""
    data = text.encode("utf-16-le", "surrogatepass")
    return [data[i:i + 2] for i in range(0, len(data), 2)]


def slice16(text, start, end):
    return b"".join(units16(text)[start:end]).decode("utf-16-le", "surrogatepass")


def length16(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


# The units of each kind, as (start, end) in UTF-16 offsets; together they
# cover the text. A word runs to the start of the next one, blanks before the
# first word are a unit of their own; the line is the whole text.
UNITS = {
    "10": {CHAR: [(0, 1), (1, 2)], WORD: [(0, 2)], SENTENCE: [(0, 2)]},
    "год 😀 年": {
        CHAR: [(0, 1), (1, 2), (2, 3), (3, 4), (4, 6), (6, 7), (7, 8)],
        WORD: [(0, 4), (4, 7), (7, 8)],
        SENTENCE: [(0, 8)],
    },
    "  7 ": {CHAR: [(0, 1), (1, 2), (2, 3), (3, 4)], WORD: [(0, 2), (2, 4)], SENTENCE: [(0, 4)]},
    "Раз. Два? Три": {
        CHAR: [(i, i + 1) for i in range(13)],
        WORD: [(0, 5), (5, 10), (10, 13)],
        SENTENCE: [(0, 5), (5, 10), (10, 13)],
    },
    "": {CHAR: [], WORD: [], SENTENCE: []},
}


def expected(text, kind, offset):
    """(before, at, after) at an offset from 0 to the length: the unit that holds
    the offset, and its neighbours. At the end a character question finds
    nothing, the others the last unit; no neighbour is an empty answer at that
    end of the text."""
    n = length16(text)
    units = UNITS[text][kind] if kind != LINE else ([(0, n)] if n else [])
    if not units:
        return (0, 0), (0, 0), (0, 0)
    if offset == n:
        index = len(units) if kind == CHAR else len(units) - 1
    else:
        index = next(i for i, (s, e) in enumerate(units) if s <= offset < e)
    at = units[index] if index < len(units) else (n, n)
    before = units[index - 1] if index > 0 else (0, 0)
    after = units[index + 1] if index + 1 < len(units) else (n, n)
    return before, at, after


class Hang(AssertionError):
    pass


class FieldTextTest(ProgramTest):
    def setUp(self):
        super().setUp()
        Atspi.set_timeout(DEADLINE * 1000, 15000)
        self.hung = None
        self.field = self.z["edDay"]
        self.text = self.field.queryText()
        self.editable = self.field.queryEditableText()

    def ask(self, what, call, deadline=DEADLINE):
        """Runs one AT-SPI call. A call that gets no answer by the deadline means
        the program hangs; from then on every question fails at once, so that
        the test ends instead of waiting out each call."""
        if self.hung:
            raise Hang("not asked, the program hangs since %s" % self.hung)
        started = time.monotonic()
        try:
            return call()
        except GLib.GError as error:
            if time.monotonic() - started >= deadline * 0.9 or "imeout" in str(error) or "NoReply" in str(error):
                self.hung = what
                raise Hang("%s: no answer within %d s (%s)" % (what, deadline, error)) from None
            raise

    def put(self, text, deadline=DEADLINE):
        """Replaces the whole text of the field through AT-SPI."""
        Atspi.set_timeout(deadline * 1000, 15000)
        try:
            self.assertTrue(self.ask("setTextContents", lambda: self.editable.setTextContents(text), deadline))
            self.assertEqual(self.ask("characterCount", lambda: self.text.characterCount), length16(text))
        finally:
            Atspi.set_timeout(DEADLINE * 1000, 15000)

    def answer(self, question, offset, kind):
        call = {
            "at": self.text.getTextAtOffset,
            "before": self.text.getTextBeforeOffset,
            "after": self.text.getTextAfterOffset,
        }[question]
        return tuple(self.ask("getText%sOffset(%d, %s)" % (question.capitalize(), offset, kind),
                         lambda: call(offset, kind)))

    def assertStillAnswers(self):
        self.assertTrue(self.z.responsive(), "the program no longer answers over AT-SPI")

    def check_units(self, text, offsets):
        """Every boundary type at each offset, against the expected units."""
        n = length16(text)
        for offset in offsets:
            for boundary, kind in BOUNDARIES.items():
                want = expected(text, kind, offset)
                for question, (start, end) in zip(("before", "at", "after"), want):
                    with self.subTest(text=text[:20], offset=offset, boundary=int(boundary), question=question):
                        self.assertEqual(self.answer(question, offset, boundary),
                                         (slice16(text, start, end), start, end))
            # -1 stands for the end of the text, -2 for the caret.
            caret = self.ask("caretOffset", lambda: self.text.caretOffset)
            for special, meaning in ((-1, n), (-2, caret)):
                for boundary in BOUNDARIES:
                    with self.subTest(text=text[:20], offset=special, boundary=int(boundary)):
                        self.assertEqual(self.answer("at", special, boundary),
                                         self.answer("at", meaning, boundary))

    def check_outside(self, text):
        n = length16(text)
        for offset in (-3, -100, n + 1, n + 7, 2 ** 31 - 1, -2 ** 31):
            for boundary in BOUNDARIES:
                for question in ("before", "at", "after"):
                    with self.subTest(text=text[:20], offset=offset, boundary=int(boundary), question=question):
                        self.assertEqual(self.answer(question, offset, boundary), ("", -1, -1))

    def check_attribute_runs(self, text, offsets):
        n = length16(text)
        for offset in offsets:
            with self.subTest(text=text[:20], offset=offset):
                _, start, end = self.ask("getAttributeRun", lambda: self.text.getAttributeRun(offset, False))
                self.assertEqual((start, end), (0, n))
                _, start, end = self.ask("getAttributes", lambda: self.text.getAttributes(offset))
                self.assertEqual((start, end), (0, n))

    def check_strings(self, text, offsets):
        """getStringAtOffset: Qt's bridge may not know the call; then it says so
        at once. Whatever it answers holds the offset."""
        n = length16(text)
        for offset in offsets:
            for granularity in GRANULARITIES:
                with self.subTest(text=text[:20], offset=offset, granularity=granularity):
                    try:
                        string, start, end = self.ask("getStringAtOffset(%d, %d)" % (offset, granularity),
                                                 lambda: self.text.getStringAtOffset(offset, granularity))
                    except Hang:
                        raise
                    except GLib.GError:
                        continue
                    if 0 <= offset <= n:
                        self.assertLessEqual(start, offset)
                        self.assertLessEqual(offset, end)
                        self.assertEqual(string, slice16(text, start, end))

    def test_every_question_at_every_offset(self):
        for text in UNITS:
            with self.subTest(text=text):
                self.put(text)
                offsets = range(length16(text) + 1)
                self.check_units(text, offsets)
                self.check_outside(text)
                self.check_attribute_runs(text, offsets)
                self.check_strings(text, list(offsets) + [-1, -2, length16(text) + 1])
                self.assertStillAnswers()
        self.put_back_and_run()

    def test_end_of_the_text(self):
        """Ctrl+Left at the end of a field: Orca asks for the word at the length.
        The unit question that hangs a plain line edit of Qt 6.4."""
        for text in ("10", "1978", "год 😀 年", "  "):
            with self.subTest(text=text):
                self.put(text)
                n = length16(text)
                for boundary in BOUNDARIES:
                    word, start, end = self.answer("at", n, boundary)
                    self.assertLessEqual(start, n)
                    self.assertEqual(end, n)
                self.assertStillAnswers()

    def test_long_texts(self):
        """A million characters: in words, as one word and as blanks only. The
        questions near both ends and in the middle answer in time."""
        for text in ("1978 " * 200_000, "7" * 1_000_000, " " * 1_000_000):
            n = len(text)
            with self.subTest(text=text[:10]):
                self.put(text, LONG_TEXT_DEADLINE)
                offsets = (0, 1, 4, 5, n // 2, n // 2 + 3, n - 1, n)
                for offset in offsets:
                    for question in ("before", "at", "after"):
                        for boundary in BOUNDARIES:
                            got, start, end = self.answer(question, offset, boundary)
                            self.assertEqual(got, text[start:end])
                            if question == "at" and offset < n:
                                self.assertTrue(start <= offset < end, (offset, boundary, start, end))
                    # Words in the first text are "1978 ", five characters each.
                    if text[0] == "1" and offset < n:
                        word = self.answer("at", offset, pyatspi.TEXT_BOUNDARY_WORD_START)
                        self.assertEqual(word, ("1978 ", offset - offset % 5, offset - offset % 5 + 5))
                    if text[0] != "1":
                        self.assertEqual(self.answer("at", offset, pyatspi.TEXT_BOUNDARY_WORD_START)[1:], (0, n))
                    self.assertEqual(self.answer("at", offset, pyatspi.TEXT_BOUNDARY_LINE_START)[1:], (0, n))
                self.check_attribute_runs(text, (0, n // 2, n))
                self.check_outside(text)
                self.assertStillAnswers()
        self.put_back_and_run(LONG_TEXT_DEADLINE)

    def test_caret_selection_and_editing(self):
        z, t, e = self.z, self.text, self.editable
        self.put("год 😀 年")
        z.wait_text("edDay", "год 😀 年")

        t.setCaretOffset(3)
        self.assertEqual(t.caretOffset, 3)
        self.assertEqual(t.getNSelections(), 0)
        self.assertTrue(t.setSelection(0, 1, 6))
        self.assertEqual(selections(self.field), [(1, 6)])
        self.assertEqual(t.getText(1, 6), "од 😀")
        self.assertTrue(t.removeSelection(0))
        self.assertEqual(selections(self.field), [])
        self.assertTrue(t.addSelection(0, 3))
        self.assertEqual(selections(self.field), [(0, 3)])

        self.assertTrue(e.insertText(3, "!", 1))
        z.wait_text("edDay", "год! 😀 年")
        self.assertTrue(e.deleteText(0, 4))
        z.wait_text("edDay", " 😀 年")
        self.put("10")
        z.wait_text("edDay", "10")

        # The field still takes keys as before: a click places the caret, and
        # typing goes in there.
        click_at(*centre(self.field))
        z.wait_focus("edDay")
        key("End")
        type_text("5")
        z.wait_text("edDay", "105")
        self.assertEqual(t.caretOffset, 3)
        key("shift+Home")
        wait_for(lambda: selections(self.field) == [(0, 3)], "the typed text selected with Shift+Home")

    def test_character_boxes(self):
        """Each character's box is that of a line edit of Qt's: from the field's
        top-left corner on, one after the other, all as high, and nothing beyond
        the text; the offset at a point inside the field lies in the text."""
        fx, fy, fw, fh = extents(self.field)
        for text in ("10", "1978", "год 年"):
            with self.subTest(text=text):
                self.put(text)
                n = length16(text)
                boxes = [tuple(self.text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)) for offset in range(n)]
                self.assertEqual(boxes[0][:2], (fx, fy))
                for (x1, _, w1, h1), (x2, y2, _, h2) in zip(boxes, boxes[1:]):
                    self.assertLessEqual(abs(x1 + w1 - x2), 1)
                    self.assertEqual((y2, h2), (fy, h1))
                self.assertTrue(all(w > 0 for _, _, w, _ in boxes), boxes)
                self.assertEqual(tuple(self.text.getCharacterExtents(n, pyatspi.DESKTOP_COORDS))[2:], (0, 0))
                for dx in range(0, fw, 3):
                    self.assertIn(self.text.getOffsetAtPoint(fx + dx, fy + fh // 2, pyatspi.DESKTOP_COORDS),
                                  range(n + 1))
        self.put("10")

    def test_field_as_before(self):
        """Name, role, states and actions are those of a line edit."""
        for name in FIELDS:
            acc = self.z[name]
            with self.subTest(field=name):
                self.assertEqual(acc.name, NAMES[name])
                self.assertEqual(acc.getRole(), pyatspi.ROLE_TEXT)
                states = acc.getState()
                for state in (pyatspi.STATE_EDITABLE, pyatspi.STATE_FOCUSABLE, pyatspi.STATE_ENABLED,
                              pyatspi.STATE_SENSITIVE, pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE):
                    self.assertTrue(states.contains(state), state)
                self.assertEqual(states.contains(pyatspi.STATE_FOCUSED), name == "edDay")
                action = acc.queryAction()
                self.assertEqual([action.getName(i) for i in range(action.nActions)], ["SetFocus"])
        self.z["edMonth"].queryAction().doAction(0)
        self.z.wait_focus("edMonth")

    def put_back_and_run(self, deadline=DEADLINE):
        """After all the questions the day gets its text back, and the program
        still runs the command."""
        self.put(INITIAL_DATE[0], deadline)
        self.z.run_date()


if __name__ == "__main__":
    main()
