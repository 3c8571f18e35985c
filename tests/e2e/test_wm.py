"""The program under the window managers of the desktops people use (the one
scripts/with-desktop.sh starts, ZORVEL_WM): the main window at every start and
each kind of message box stand centred with their frames, and a click on the
main window where a box does not cover it, while the box is up, leaves the
window working once the box closes: active, the focus where it was, shown and
told to screen readers, typing, Tab and the keys going there, tooltips
coming."""

import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from oracle import ABOUT_KEY, HINTS, INITIAL_DATE, NAMES, RUN_KEY, cell_box, cell_key  # noqa: E402
from zorvel_e2e import (Listener, ProgramTest, active_window, centre, extents, has_state, key,  # noqa: E402
                        main, move_mouse, park_mouse, run, type_text, wait_for)

WM = os.environ.get("ZORVEL_WM", "openbox")
STARTS = 3
FOCUSED = "object:state-changed:focused"
# Where a click on the main window goes while a box is up, by object name:
# "group" is the group box's own background, between its controls.
CLICK_TARGETS = ("Label1", "group", "edYear", "cell 9")


def xwininfo(*args):
    return run("xwininfo", *args).stdout


def frame_window(wid):
    """The top-level X window that holds window wid: the window manager's
    frame, or wid itself where there is none."""
    wid = int(wid, 0) if isinstance(wid, str) else wid
    while True:
        out = xwininfo("-id", wid, "-tree")
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
        if parent == root:
            return wid
        wid = parent


def top_level_windows_above(wid):
    """(x, y, width, height) of each viewable child of the root stacked above
    the frame of window wid, and the frame's."""
    frame = frame_window(wid)
    # xwininfo lists the root's children top-most first.
    children = [int(c, 16) for c in re.findall(r"^\s+(0x[0-9a-f]+)", xwininfo("-root", "-children"), re.M)]
    above = []
    for child in children[:children.index(frame) + 1]:
        values = dict(line.strip().partition(":")[::2] for line in xwininfo("-id", child).splitlines())
        if values.get("Map State", "").strip() == "IsViewable":
            # The place and size are those inside the window's X border.
            x, y, w, h, border = (int(values[n]) for n in ("Absolute upper-left X", "Absolute upper-left Y",
                                                           "Width", "Height", "Border width"))
            above.append((x - border, y - border, w + 2 * border, h + 2 * border))
    return above[:-1], above[-1]


def windows_over(wid):
    """Where a click on window wid goes to another window: each viewable
    top-level window stacked above its frame, less those around the whole
    frame (KWin's resize borders of the window itself, which let clicks
    through)."""
    above, (fx, fy, fw, fh) = top_level_windows_above(wid)
    return [(x, y, w, h) for x, y, w, h in above
            if not (x <= fx and y <= fy and x + w >= fx + fw and y + h >= fy + fh)]


def window_under_pointer():
    """The top-level X window (a frame, or a window of the window manager's
    own) that a click where the pointer is goes to."""
    out = run("xdotool", "getmouselocation", "--shell").stdout
    return frame_window(int(re.search(r"^WINDOW=(\d+)", out, re.M).group(1)))


def screen_area(x, y, width, height):
    """The pixels of a part of the screen, as a PPM picture. Faster than a
    screenshot of the whole screen, which under mutter takes seconds, longer
    than the caret stays in one state."""
    return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "ppm:-"],
                          check=True, capture_output=True, timeout=30).stdout


def free_point(rect, taken, margin=3):
    """The point of rect nearest its middle that stands at least margin pixels
    inside rect and outside each of the taken rectangles; None if none does."""
    x, y, w, h = rect
    best = None
    for px in range(x + margin, x + w - margin):
        for py in range(y + margin, y + h - margin):
            if any(tx - margin <= px < tx + tw + margin and ty - margin <= py < ty + th + margin
                   for tx, ty, tw, th in taken):
                continue
            distance = (2 * px - 2 * x - w) ** 2 + (2 * py - 2 * y - h) ** 2
            if best is None or distance < best[0]:
                best = (distance, (px, py))
    return best and best[1]


class WindowManagerTest(ProgramTest):
    def setUp(self):
        self.listener = Listener(FOCUSED)
        self.addCleanup(self.listener.close)
        super().setUp()
        self.main_window = active_window()

    def restart(self):
        super().restart()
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
        """The focus in the year field, a box opened by Ctrl+5 or Alt+О, one
        click on the main window where the box does not cover it (the label
        «День:», the group's background, the year field's uncovered part, cell
        9), and Enter: the window works as before. KWin makes the clicked window
        active and gives it the keyboard while the box stays up; others give the
        box the click."""
        opens = (("the reading of cell 5", cell_key(5)), ("the About box", ABOUT_KEY))
        fresh = True
        clicked = set()
        for what, open_key in opens:
            for target in CLICK_TARGETS:
                with self.subTest(what, target=target):
                    if not fresh:
                        self.restart()
                    fresh = False
                    z = self.z
                    key(RUN_KEY)
                    z.wait_result(INITIAL_DATE)
                    z.tab_to("edYear")
                    key(open_key)
                    alert = z.wait_alert()
                    point = self.point_off_the_box(target, alert)
                    if point is None:
                        continue
                    clicked.add(target)
                    self.assertWindowWorksAfterClick(point)
        # The label, the group and cell 9 stand clear of one box or the
        # other under every window manager; the year field does under some
        # (KWin), while others' borders take all of it (metacity's).
        self.assertLessEqual({"Label1", "group", "cell 9"}, clicked, "under %s, the places clicked" % WM)

    def point_off_the_box(self, target, alert):
        """A point of target (an object name, "group" for the group's own
        background, "cell 9") that no window over the main window covers: the box
        with its frame, and whatever the window manager has around the frame
        (KWin's resize borders take clicks 14 px beyond it). None where the box
        covers all of it."""
        z = self.z
        covers = windows_over(self.main_window)
        if target == "group":
            rect, holes = extents(z.group), [extents(c) for c in z.group]
        elif target == "cell 9":
            ix, iy = z.image_origin()
            x, y, w, h = cell_box(9)
            rect, holes = (ix + x, iy + y, w, h), []
        else:
            rect, holes = extents(z[target]), []
        # The box must be among what covers the window, or the search means nothing.
        bx, by = centre(alert.acc)
        self.assertTrue(any(x <= bx < x + w and y <= by < y + h for x, y, w, h in covers),
                        "the box at %r among the windows over the main window %r" % ((bx, by), covers))
        return free_point(rect, covers + holes)

    def assertWindowWorksAfterClick(self, point):
        z = self.z
        move_mouse(*point)
        self.assertEqual(window_under_pointer(), frame_window(self.main_window),
                         "under %s the main window at %r, where no window covers it" % (WM, point))
        move_mouse(*point, "click", "1")
        # The box holds the window: it stays up and takes the keys, whichever
        # window the window manager makes active.
        wait_for(lambda: len(z.alerts()) == 1, "the box still up alone")
        self.listener.forget()
        key("Return")
        wait_for(lambda: not z.alerts(), "the box to close")

        self.wait_main_window_back()
        z.wait_focus("edYear")
        wait_for(lambda: (FOCUSED, NAMES["edYear"], 1) in self.listener.heard(),
                 "screen readers told of the focus in edYear")
        key("End")
        type_text("7")
        z.wait_text("edYear", INITIAL_DATE[2] + "7")
        self.assertCaretShown("edYear")
        key("Tab")
        z.wait_focus("bnRun")
        key(cell_key(5))
        z.answer(z.wait_alert())
        self.wait_main_window_back()
        z.wait_focus("bnRun")
        z.rest_mouse_on(*centre(z["bnRun"]))
        wait_for(lambda: HINTS["bnRun"] in z.tooltips(), "the tooltip of bnRun", 10)
        park_mouse()

    def assertCaretShown(self, field):
        """The field shows the caret: its picture, with nothing typed, goes back
        to one it had before another (the caret blinks). A field without the
        focus, or in a window that Qt takes for inactive, shows none, and a
        repaint of its text changes it only once."""
        x, y, w, h = extents(self.z[field])
        inside = (x + 2, y + 2, w - 4, h - 4)
        seen = []

        def blinked():
            shot = screen_area(*inside)
            if seen and shot == seen[-1]:
                return False
            if shot in seen:
                return True
            seen.append(shot)
            return False
        wait_for(blinked, "the caret blinking in %s" % field, 5)


if __name__ == "__main__":
    main()
