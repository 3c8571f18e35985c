"""Every way of closing the main window ends the process with exit status 0,
and Esc is none of them."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import ABOUT_KEY, APP_TITLE, CLOSE_KEY, CLOSE_LETTER, middle  # noqa: E402
from zorvel_e2e import ProgramTest, centre, click_at, close_box, key, main, run, wait_for  # noqa: E402


def by_click(z):
    click_at(*centre(z["bbClose"]))


def by_access_key(z):
    key(CLOSE_KEY)


def by_enter_on_close(z):
    key("shift+Tab")  # from the day field back to Close, last in the tab order
    z.wait_focus("bbClose")
    key("Return")


def by_space_on_close(z):
    z.tab_to("bbClose")
    key("space")


def by_letter_on_a_button(z):
    z.tab_to("bnRun")
    key(CLOSE_LETTER)


def by_alt_f4(z):
    key("alt+F4")


def by_title_bar_close_box(z):
    click_at(*close_box(z.window))


def shown_top_windows():
    out = run("xwininfo", "-root", "-children").stdout
    ids = [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]
    return {w for w in ids if "IsViewable" in run("xwininfo", "-id", w, check=False).stdout}


def by_window_menu(z):
    """Alt+Space opens the window manager's menu for the window; its last
    entry, one up from the first, is Close."""
    before = shown_top_windows()
    key("alt+space")
    wait_for(lambda: shown_top_windows() - before, "the window menu")
    key("Up", "Return")


ROUTES = [by_click, by_access_key, by_enter_on_close, by_space_on_close, by_letter_on_a_button, by_alt_f4,
          by_title_bar_close_box, by_window_menu]


class CloseTest(ProgramTest):
    def test_each_route_ends_with_status_0(self):
        for route in ROUTES:
            with self.subTest(route=route.__name__):
                self.restart()
                route(self.z)
                self.assertEqual(self.z.wait_exit(), 0, self.z.stderr())

    def test_close_after_a_run_and_a_box(self):
        z = self.z
        z.run_command()
        z.click_image(*middle(1))
        z.answer(z.wait_alert(), "enter")
        key("alt+F4")
        self.assertEqual(z.wait_exit(), 0, z.stderr())

    def test_escape_does_nothing(self):
        z = self.z
        for focus in ("edDay", "bnRun", "bbClose"):
            with self.subTest(focus=focus):
                z.tab_to(focus)
                key("Escape")
                # The About box opens only in a window that is still there.
                key(ABOUT_KEY)
                alert = z.wait_alert()
                self.assertEqual(alert.title, APP_TITLE)
                z.answer(alert, "enter")
                self.assertTrue(z.alive())
                z.wait_focus(focus)


if __name__ == "__main__":
    main()
