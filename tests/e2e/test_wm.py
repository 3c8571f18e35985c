"""The program under the window managers of the desktops people use (the one
scripts/with-desktop.sh starts, ZORVEL_WM): the main window at every start and
each kind of message box stand centred with their frames, and a click on the
main window while a box is up leaves the window working once the box closes:
active, the focus where it was and shown, Tab and typing going there, tooltips
coming."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from oracle import ABOUT_KEY, HINTS, INITIAL_DATE, cell_key  # noqa: E402
from zorvel_e2e import (ProgramTest, active_window, centre, has_state, key, main, move_mouse, run,  # noqa: E402
                        type_text, wait_for)

WM = os.environ.get("ZORVEL_WM", "openbox")
STARTS = 3


class WindowManagerTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.main_window = active_window()

    def wait_main_window_back(self):
        """After a box has closed: the window manager has made the main window
        active and given it the keyboard, and Qt knows it."""
        def window_of(command):  # None while the window manager names none
            return run("xdotool", command, check=False).stdout.strip()

        wait_for(lambda: window_of("getactivewindow") == window_of("getwindowfocus") == self.main_window,
                 "the main window active and with the keyboard again")
        wait_for(lambda: has_state(self.z.window, pyatspi.STATE_ACTIVE), "the main window active again")

    def test_main_window_centred_at_every_start(self):
        for start in range(1, STARTS + 1):
            with self.subTest(start=start):
                if start > 1:
                    self.restart()
                self.assertCentred(self.z.window, "under %s, the main window at start %d" % (WM, start))

    def test_boxes_centred(self):
        z = self.z
        opens = [
            ("the About box", lambda: key(ABOUT_KEY)),
            ("a range message", lambda: (z.type_date("32", "12", "1978"), z.run_command())),
            ("the reading of cell 5", lambda: (z.run_date(INITIAL_DATE), key(cell_key(5)))),
        ]
        for what, open_box in opens:
            with self.subTest(what):
                open_box()
                alert = z.wait_alert()
                self.assertCentred(alert.acc, "under %s, %s" % (WM, what))
                z.answer(alert)
                self.wait_main_window_back()

    def test_window_works_after_a_click_on_it_while_a_box_is_up(self):
        z = self.z
        z.tab_to("edYear")
        z.run_date()
        key(cell_key(5))
        z.wait_alert()
        # The box holds the window: the click goes nowhere, the box stays the
        # active window (or becomes it again).
        move_mouse(*centre(z["edYear"]), "click", "1")
        z.wait_alert()
        key("Return")
        wait_for(lambda: not z.alerts(), "the box to close")

        self.wait_main_window_back()
        z.wait_focus("edYear")
        key("End")
        type_text("7")
        z.wait_text("edYear", INITIAL_DATE[2] + "7")
        key("Tab")
        z.wait_focus("bnRun")
        z.rest_mouse_on(*centre(z["bnRun"]))
        wait_for(lambda: HINTS["bnRun"] in z.tooltips(), "the tooltip of bnRun", 10)


if __name__ == "__main__":
    main()
