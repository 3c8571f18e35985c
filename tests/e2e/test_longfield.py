"""A date field with a megabyte of text in the real program: pasted from the
clipboard with Ctrl+V, it leaves the window answering every key and click at
once: Tab, a cell of the square, Run with its message box. Ten million
characters give their memory back however the text goes, by keys or through
the accessibility interface, and a big deletion undoes until a new edit."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import INITIAL_DATE, middle  # noqa: E402
from zorvel_e2e import ProgramTest, key, main, sanitized, wait_for  # noqa: E402

# A megabyte of UTF-8: Cyrillic words, digits, blanks.
PIECE = "Пример 12 текста "
LONG = (PIECE * (1_000_000 // len(PIECE.encode()) + 1))[:600_000]
TEN_MILLION = (PIECE * (10_000_000 // len(PIECE) + 1))[:10_000_000]

# What a field may keep of ten million characters (20 MB of UTF-16) once they
# have gone: the program is back to about a megabyte over where it began.
KEPT_KIB = 5 * 1024


def resident_kib(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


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


class LongTextGoesTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.z.tab_to("edDay")
        self.day = self.z["edDay"]
        self.start_kib = resident_kib(self.z.proc.pid)

    def count(self):
        return self.day.queryText().characterCount

    def wait_count(self, length, what):
        wait_for(lambda: self.count() == length, what, timeout=30,
                 explain=lambda: "%d characters" % self.count())

    def wait_memory_back(self, what):
        wait_for(lambda: resident_kib(self.z.proc.pid) <= self.start_kib + KEPT_KIB,
                 "the memory of ten million characters given back after %s" % what, timeout=60,
                 explain=lambda: "%d KiB resident, %d at the start" % (resident_kib(self.z.proc.pid),
                                                                       self.start_kib))

    def test_memory_given_back_however_the_text_goes(self):
        # As keys clear it, and as screen readers and automation tools replace
        # or delete it.
        if sanitized():
            self.skipTest("AddressSanitizer keeps freed memory resident")
        ways = {
            "Ctrl+A, Delete": lambda: key("ctrl+a", "Delete"),
            "setTextContents": lambda: self.day.queryEditableText().setTextContents(INITIAL_DATE[0]),
            "deleteText": lambda: self.day.queryEditableText().deleteText(0, len(TEN_MILLION)),
        }
        for way, clear in ways.items():
            with self.subTest(way=way):
                self.day.queryEditableText().setTextContents(TEN_MILLION)
                self.wait_count(len(TEN_MILLION), "ten million characters in edDay")
                clear()
                self.wait_count(len(INITIAL_DATE[0]) if way == "setTextContents" else 0, "the text gone")
                self.wait_memory_back(way)
        self.assertTrue(self.z.responsive())

    def test_a_big_deletion_undoes_until_it_is_given_back(self):
        # Ctrl+Z brings ten million deleted characters back, selected as they
        # were, and Ctrl+Shift+Z deletes them again; once the memory has been
        # given back, Ctrl+Z has nothing left to bring back (the key typed
        # after it is all there is).
        self.day.queryEditableText().setTextContents(TEN_MILLION)
        self.wait_count(len(TEN_MILLION), "ten million characters in edDay")
        key("ctrl+a", "Delete")
        self.wait_count(0, "the field cleared")
        key("ctrl+z")
        self.wait_count(len(TEN_MILLION), "Ctrl+Z")
        self.assertEqual(self.day.queryText().getText(0, 40), TEN_MILLION[:40])
        self.assertEqual(self.day.queryText().getText(len(TEN_MILLION) - 40, -1), TEN_MILLION[-40:])
        key("ctrl+shift+z")
        self.wait_count(0, "Ctrl+Shift+Z")
        if sanitized():
            return  # freed memory stays resident: nothing to wait for
        self.wait_memory_back("the deletion")
        key("ctrl+z", "End", "7")
        self.wait_count(1, "Ctrl+Z, then 7")
        self.assertEqual(self.z.text("edDay"), "7")

    def test_a_new_edit_ends_the_undo_of_a_big_deletion(self):
        self.day.queryEditableText().setTextContents(TEN_MILLION)
        self.wait_count(len(TEN_MILLION), "ten million characters in edDay")
        key("ctrl+a", "Delete", "7")
        self.wait_count(1, "the field cleared and 7 typed")
        if not sanitized():
            self.wait_memory_back("the deletion and a key")
        # Ctrl+Z undoes the key; the deletion before it is gone for good.
        key("ctrl+z", "ctrl+z", "End", "5")
        self.wait_count(1, "Ctrl+Z twice, then 5")
        self.assertEqual(self.z.text("edDay"), "5")


if __name__ == "__main__":
    main()
