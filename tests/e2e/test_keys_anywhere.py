"""The window's keys work the same on every desktop, from the start: with no
window manager at all (a bare X server), under twm, which binds no key, and
under a window manager that binds Alt+F4 itself (openbox). Ctrl+1 to Ctrl+9
need the window to be active, which on a bare X server nothing but the
program makes it; Alt+F4 closes the window whether the window manager takes
the key or leaves it to the program, once."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import ABOUT_KEY, APP_TITLE, INITIAL_COUNTS, cell_key, reading  # noqa: E402
from zorvel_e2e import ProgramTest, key, main  # noqa: E402


class KeysAnywhereTest(ProgramTest):
    def test_cell_keys_before_any_click(self):
        z = self.z
        z.wait_focus("edDay")
        z.run_date()
        for cell in (5, 1, 9):
            with self.subTest(cell=cell):
                key(cell_key(cell))
                alert = z.wait_alert()
                self.assertEqual(alert.text, reading(cell, INITIAL_COUNTS[cell - 1]))
                z.answer(alert)
                z.wait_focus("edDay")

    def test_alt_f4_closes_once(self):
        z = self.z
        z.wait_focus("edDay")
        key("alt+F4")
        self.assertEqual(z.wait_exit(), 0, z.stderr())
        self.assertEqual(z.stderr(), "")

    def test_alt_f4_after_a_box(self):
        # The box closed, the window is active again and takes the key.
        z = self.z
        key(ABOUT_KEY)
        alert = z.wait_alert()
        self.assertEqual(alert.title, APP_TITLE)
        z.answer(alert)
        z.wait_focus("edDay")
        key("alt+F4")
        self.assertEqual(z.wait_exit(), 0, z.stderr())


if __name__ == "__main__":
    main()
