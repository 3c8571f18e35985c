"""Message boxes on a real desktop: a text far taller than the screen scrolls
inside its box by keyboard, mouse wheel and through AT-SPI, with the OK button
on screen and focused, and Enter closes it; every box stands centred on the
screen with its frame, as the main window does."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from oracle import ABOUT_KEY, INITIAL_DATE, field_error, middle  # noqa: E402
from zorvel_e2e import (SCREEN_SIZE, ProgramTest, centre, descendants, extents, has_state, key, main,  # noqa: E402
                        move_mouse, outer_rect, park_mouse, screenshot, wait_for)

LONG_DAY = "7" * 200_000
LONG_TEXT = field_error(LONG_DAY)
INK = 128  # a pixel darker than this in every channel is text


class LongTextTest(ProgramTest):
    def open_long_box(self):
        z = self.z
        # Pasted rather than typed: as a screen reader or the clipboard would.
        z["edDay"].queryEditableText().setTextContents(LONG_DAY)
        wait_for(lambda: len(z.text("edDay")) == len(LONG_DAY), "the long day in edDay")
        z.run_command()
        return z.wait_alert(timeout=30)

    @staticmethod
    def parts(alert):
        bar = next(c for c in descendants(alert.acc) if c.getRole() == pyatspi.ROLE_SCROLL_BAR)
        label = next(c for c in descendants(alert.acc) if c.getRole() == pyatspi.ROLE_LABEL and c.name)
        return bar, label.parent

    @staticmethod
    def value(bar):
        return bar.queryValue().currentValue

    @staticmethod
    def ink_lines(view):
        """Each line of text in view as the columns its ink spans: (top, last column with ink)."""
        x, y, w, h = extents(view)
        shot = screenshot().crop((x, y, x + w, y + h))
        px = shot.load()
        rows = []
        for row in range(h):
            inked = [col for col in range(w) if max(px[col, row]) < INK]
            rows.append(inked[-1] if inked else None)
        lines, current = [], None
        for row, last in enumerate(rows):
            if last is None:
                current = None
            elif current is None:
                current = [row, last]
                lines.append(current)
            else:
                current[1] = max(current[1], last)
        return [tuple(line) for line in lines], w

    def test_long_text_scrolls_to_its_end(self):
        z = self.z
        alert = self.open_long_box()
        # A screen reader gets the whole text.
        self.assertEqual(alert.text, LONG_TEXT)

        # The box, its frame and its OK button are on the screen; OK has the focus.
        bx, by, bw, bh = outer_rect(alert.acc)
        self.assertTrue(bx >= 0 and by >= 0 and bx + bw <= SCREEN_SIZE[0] and by + bh <= SCREEN_SIZE[1],
                        "the box %r runs off the screen" % ((bx, by, bw, bh),))
        ok = alert.buttons[0]
        ox, oy, ow, oh = extents(ok)
        self.assertTrue(by <= oy and oy + oh <= by + bh)
        self.assertTrue(has_state(ok, pyatspi.STATE_FOCUSED))

        bar, view = self.parts(alert)
        self.assertEqual(self.value(bar), 0)
        end = bar.queryValue().maximumValue
        self.assertGreater(end, 0)
        lines, width = self.ink_lines(view)
        self.assertGreater(lines[0][1], width * 9 // 10, "the first line does not fill the view")

        # The keys, while OK keeps the focus.
        key("Next")
        page = wait_for(lambda: self.value(bar), "Page Down to scroll")
        key("Down")
        wait_for(lambda: self.value(bar) > page, "Down to scroll a line")
        key("End")
        wait_for(lambda: self.value(bar) == end, "End to scroll to the end")
        # The end of the text shows: its short last line is the lowest in view.
        lines, width = self.ink_lines(view)
        self.assertLess(lines[-1][1], width // 2, "the last line in view is not the text's short last one")
        key("Home")
        wait_for(lambda: self.value(bar) == 0, "Home to scroll to the top")
        self.assertTrue(has_state(ok, pyatspi.STATE_FOCUSED))

        # The mouse wheel over the text.
        move_mouse(*centre(view), "click", "5")
        wait_for(lambda: self.value(bar) > 0, "the wheel to scroll")
        park_mouse()

        # Through AT-SPI, as a screen reader's user would move the view.
        bar.queryValue().currentValue = end
        wait_for(lambda: self.value(bar) == end, "the view to follow its scroll bar's value")
        lines, width = self.ink_lines(view)
        self.assertLess(lines[-1][1], width // 2)

        # Enter still closes the box, and the day field gets the focus back.
        key("Return")
        wait_for(lambda: not z.alerts(), "the box to close")
        self.assertFocusSelected("edDay")


class CentredTest(ProgramTest):
    def test_boxes_centred_with_their_frames(self):
        z = self.z
        self.assertCentred(z.window, "the main window")
        opens = [
            ("the About box", lambda: key(ABOUT_KEY)),
            ("a range message", lambda: (z.type_date("32", "12", "1978"), z.run_command())),
            ("the general error box", lambda: (z.type_date("9", "1", "2000"), z.run_command())),
            ("the reading of cell 7", lambda: (z.run_date(INITIAL_DATE), z.click_image(*middle(7)))),
            ("a box with a text taller than the screen", lambda: LongTextTest.open_long_box(self)),
        ]
        for what, open_box in opens:
            with self.subTest(what):
                z.wait_window_active()
                open_box()
                alert = z.wait_alert(timeout=30)
                self.assertCentred(alert.acc, what)
                z.answer(alert)


if __name__ == "__main__":
    main()
