"""A date field with a megabyte of text in the real program: pasted from the
clipboard with Ctrl+V, it leaves the window answering every key and click at
once: Tab, a cell of the square, Run with its message box."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import INITIAL_DATE, middle  # noqa: E402
from zorvel_e2e import ProgramTest, key, main, wait_for  # noqa: E402

# A megabyte of UTF-8: Cyrillic words, digits, blanks.
PIECE = "Пример 12 текста "
LONG = (PIECE * (1_000_000 // len(PIECE.encode()) + 1))[:600_000]


class LongPasteTest(ProgramTest):
    def test_a_megabyte_pasted_leaves_the_window_answering(self):
        z = self.z
        self.assertGreater(len(LONG.encode()), 1_000_000)
        z.run_date()

        # The clipboard gets the text from the program itself, copied out of
        # edYear, which then gets its own text back.
        z.tab_to("edYear")
        z["edYear"].queryEditableText().setTextContents(LONG)
        wait_for(lambda: z["edYear"].queryText().characterCount == len(LONG), "the long text in edYear")
        key("ctrl+a")
        key("ctrl+c")
        z["edYear"].queryEditableText().setTextContents(INITIAL_DATE[2])
        z.wait_text("edYear", INITIAL_DATE[2])

        z.tab_to("edDay")
        key("ctrl+a")
        key("ctrl+v")
        wait_for(lambda: z["edDay"].queryText().characterCount == len(LONG), "the paste in edDay", timeout=30)
        self.assertEqual(z["edDay"].queryText().getText(0, 40), LONG[:40])
        self.assertEqual(z["edDay"].queryText().getText(len(LONG) - 40, -1), LONG[-40:])
        key("End")
        key("BackSpace")
        wait_for(lambda: z["edDay"].queryText().characterCount == len(LONG) - 1, "Backspace at the end")

        key("Tab")
        z.wait_focus("edMonth")

        # A click on cell 5 shows its reading; Run shows the day's message.
        z.click_image(*middle(5))
        z.answer(z.wait_alert())
        z.run_command()
        alert = z.wait_alert(timeout=60)
        z.answer(alert)
        z.wait_focus("edDay")
        self.assertTrue(z.responsive())


if __name__ == "__main__":
    main()
