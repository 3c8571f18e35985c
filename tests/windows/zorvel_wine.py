"""Drives the real Windows program, Zorvel.exe, under Wine on the virtual
desktop that scripts/test-windows.sh makes (DISPLAY, WINEPREFIX): keys and
clicks through xdotool, what Windows shows through the console helper
wininfo.exe (the windows, their frames and the foreground window; the texts
and the focus through UI Automation), the pictures through screenshots of the
virtual screen. What the program must show is in tests/e2e/oracle.py.

Each test file gets the paths of Zorvel.exe and wininfo.exe as its first two
arguments; main() runs its unittest cases. Every wait polls a condition
against a deadline; nothing sleeps for a fixed time where a condition can be
polled.

Exits with 77 after one line on stderr when something the tests need is
missing (wine, xdotool, ImageMagick, xmodmap, python3-pil, a display).
"""

import json
import os
import shutil
import subprocess
import sys
import unittest

SKIP = 77


def skip_all(why):
    print("zorvel wine e2e: skipped: %s" % why, file=sys.stderr)
    sys.exit(SKIP)


try:
    import PIL.Image  # noqa: F401 (the screenshots of xdesktop)
except ImportError:
    skip_all("python3-pil is missing; install it with scripts/deps.sh test")

for _tool, _package in (("wine", "wine"), ("xdotool", "xdotool"), ("import", "imagemagick"),
                        ("xmodmap", "x11-xserver-utils")):
    if shutil.which(_tool) is None:
        skip_all("%s is missing (package %s)" % (_tool, _package))
if not os.environ.get("DISPLAY") or not os.environ.get("WINEPREFIX"):
    skip_all("no display or Wine prefix; run the tests through scripts/test-windows.sh")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import oracle  # noqa: E402
import waits  # noqa: E402
import xdesktop  # noqa: E402
from xdesktop import SCREEN_SIZE, click_at, colours, move_mouse, park_mouse, run, screenshot  # noqa: E402,F401
from waits import Timeout  # noqa: E402,F401

# A safety net only: every wait ends as soon as its state is there.
DEFAULT_TIMEOUT = 60.0
# The picture's corner in the main window's client area.
IMAGE_PLACE = (224, 8)
PROGRAM = None  # Zorvel.exe, from the command line (main())
WININFO = None  # wininfo.exe

# The start's date with the day typed over by a 5.
FIVE_DAY = ("5",) + oracle.INITIAL_DATE[1:]
# UI Automation's control types, as wininfo gives them.
EDIT, BUTTON, TEXT, WINDOW = 50004, 50000, 50020, 50032
# The controls a test talks about, by object name: (control type, accessible name).
CONTROLS = {name: (EDIT if name in oracle.FIELDS else BUTTON, oracle.NAMES[name])
            for name in oracle.FIELDS + oracle.BUTTONS}

# Keys of their own for the Cyrillic letters of the access keys: keycodes that
# the virtual server leaves free, set before Wine reads the keyboard.
CYRILLIC_KEYCODES = {93: "Cyrillic_pe", 97: "Cyrillic_ze", 103: "Cyrillic_o"}


# -- waiting --------------------------------------------------------------------

def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.05, explain=None):
    return waits.wait_for(condition, what, timeout, interval, explain)


def wait_equal(read, expected, what, timeout=DEFAULT_TIMEOUT):
    waits.wait_equal(read, expected, what, timeout)


# -- Wine -----------------------------------------------------------------------

def wine(*args, timeout=DEFAULT_TIMEOUT):
    """Runs a Windows console program to its end: (status, stdout, stderr).
    Processes that Wine starts on the way (its server, the desktop) may keep
    the pipes open after the program has gone, so the program's end is waited
    for, and then what it wrote is read from the pipes as far as it goes."""
    proc = subprocess.Popen(["wine", *map(str, args)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        status = proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise Timeout("wine %s still runs after %.0f s" % (" ".join(map(str, args)), timeout)) from None
    out = []
    for pipe in (proc.stdout, proc.stderr):
        os.set_blocking(pipe.fileno(), False)
        data = pipe.read() or b""
        pipe.close()
        out.append(data.decode("utf-8", "replace"))
    return status, out[0], out[1]


def start_wine():
    """Starts Wine's server and its desktop with no pipe of ours, so that no
    process that outlives a test holds the test's output open."""
    subprocess.run(["wineserver", "-p", "30"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run(["wine", WININFO, "windows"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def wininfo(*args):
    status, out, err = wine(WININFO, *args)
    if status != 0:
        return None
    return json.loads(out)


class ListeningClient:
    """A UI Automation client that listens for windows opening while it is
    open (wininfo in the background), as Narrator does: the program raises
    such events only while a client listens. Wine hands the events to no
    client of another process, so they are not read here."""

    def __enter__(self):
        self.proc = subprocess.Popen(["wine", WININFO, "opened", "300"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        # Its first line says it listens; it ends at once when it cannot.
        if not json.loads(self.proc.stdout.readline() or b"{}").get("ready"):
            raise AssertionError("wininfo does not listen for windows opening")
        return self

    def __exit__(self, *_):
        self.proc.kill()
        self.proc.wait(20)


def rect_size(rect):
    left, top, right, bottom = rect
    return (right - left, bottom - top)


# -- keys, mouse, screen ----------------------------------------------------------

def key(*names):
    """Presses keys (xdotool names: Tab, Return, alt+Cyrillic_o, ctrl+5, ...)."""
    xdesktop.key(*names, delay=30)


def type_text(text):
    run("xdotool", "type", "--delay", "30", "--", text)


def prepare_keyboard():
    xdesktop.prepare_keyboard(CYRILLIC_KEYCODES)


def off_centre(rect):
    """How far a (left, top, right, bottom) rectangle stands from where a
    window of its size is centred on the screen, across and down: Windows'
    own rounding, (screen - size) div 2."""
    width, height = rect_size(rect)
    return (rect[0] - (SCREEN_SIZE[0] - width) // 2, rect[1] - (SCREEN_SIZE[1] - height) // 2)


# -- the program ------------------------------------------------------------------

class Zorvel:
    """One running copy of the program, started under Wine."""

    def __init__(self, exe=None, timeout=DEFAULT_TIMEOUT, args=(), stderr=subprocess.DEVNULL, env=None):
        self.exe = exe or PROGRAM
        self.proc = subprocess.Popen(["wine", self.exe, *args], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=stderr,
                                     env=dict(os.environ, **(env or {})))
        self.main = wait_for(lambda: self._main_window(), "the main window in the foreground", timeout)
        self.hwnd = self.main["hwnd"]

    def _main_window(self):
        if not self.alive():
            raise AssertionError("the program ended at start-up with status %s" % self.proc.returncode)
        info = wininfo("windows")
        if info is None:
            return None
        main = [w for w in self.windows(info) if w["title"] == oracle.WINDOW_TITLE]
        return main[0] if main and info["foreground"] == main[0]["hwnd"] else None

    def windows(self, info=None):
        """The program's visible top-level windows, as wininfo gives them."""
        info = info or wininfo("windows") or {"windows": []}
        name = os.path.basename(self.exe).lower()
        return [w for w in info["windows"] if w["exe"].lower() == name]

    def window(self):
        """The main window as it stands now."""
        return next((w for w in self.windows() if w["hwnd"] == self.hwnd), None)

    def foreground(self):
        """The program's window in the foreground, or None."""
        info = wininfo("windows") or {"windows": [], "foreground": None}
        return next((w for w in self.windows(info) if w["hwnd"] == info["foreground"]), None)

    def boxes(self):
        return [w for w in self.windows() if w["hwnd"] != self.hwnd]

    def wait_box(self, timeout=DEFAULT_TIMEOUT):
        """The message box in the foreground, once it is there; the main window
        is disabled while a box is up."""
        def up():
            if not self.alive():
                raise AssertionError("the program ended with status %s" % self.proc.returncode)
            box = self.foreground()
            return box if box and box["hwnd"] != self.hwnd else None
        return wait_for(up, "a message box in the foreground", timeout,
                        explain=lambda: "the program shows %r" % [(w["title"], w["class"]) for w in self.windows()])

    def wait_main_foreground(self):
        wait_for(lambda: (self.foreground() or {}).get("hwnd") == self.hwnd, "the main window in the foreground",
                 explain=lambda: "the program shows %r" % [(w["title"], w["class"]) for w in self.windows()])

    def close_box(self, box, keys=("Return",)):
        key(*keys)
        wait_for(lambda: all(w["hwnd"] != box["hwnd"] for w in self.windows()), "the message box to close")
        self.wait_main_foreground()

    def centred_place(self, hwnd):
        """A window's frame once it stands centred on the screen, or as it stands
        at the deadline: a window may move once as soon as it shows."""
        def frame():
            window = next((w for w in self.windows() if w["hwnd"] == hwnd), None)
            return (window["frame"] or window["rect"]) if window else None
        try:
            return wait_for(lambda: off_centre(frame()) == (0, 0) and frame(), "centred", timeout=10)
        except Timeout:
            return frame()

    # -- UI Automation ------------------------------------------------------------

    def elements(self, hwnd=None):
        """A window's UI Automation elements: type, name, rect, focused."""
        info = wininfo("uia", hwnd or self.hwnd)
        return info["elements"] if info else []

    def box_text(self, box):
        """A Qt message box's text: its longest label, as UI Automation gives it."""
        labels = [e["name"] for e in self.elements(box["hwnd"]) if e["type"] == TEXT and e["name"]]
        return max(labels, key=len) if labels else None

    def wait_box_text(self, box):
        return wait_for(lambda: self.box_text(box), "the text of the box %r" % box["title"])

    def focused(self):
        """The object name of the control with the keyboard focus, or None."""
        # The window that holds the focus says it has it too: the innermost
        # element with the focus, the last in the search's order, is the one.
        focus = [e for e in self.elements() if e["focused"]]
        if not focus:
            return None
        kind, name = focus[-1]["type"], focus[-1]["name"]
        return next((n for n, control in CONTROLS.items() if control == (kind, name)), name)

    def wait_focus(self, name):
        wait_equal(self.focused, name, "the control with the focus")

    def element(self, name):
        kind, acc_name = CONTROLS[name]
        return next(e for e in self.elements() if e["type"] == kind and e["name"] == acc_name)

    def arrival(self):
        """The text of the arrival label: the label at its place in the group box."""
        elements = self.elements()
        group = next(e for e in elements if e["name"] == oracle.GROUP_TITLE)
        place = (group["rect"][0] + oracle.PRIHOD_PLACE[0], group["rect"][1] + oracle.PRIHOD_PLACE[1])
        return next(e["name"] for e in elements if e["type"] == TEXT and tuple(e["rect"][:2]) == place)

    def wait_arrival(self, date):
        """Waits for the sentence of a Run with date."""
        wait_equal(self.arrival, oracle.arrival(oracle.RESULTS[tuple(date)][0]), "the arrival sentence")

    # -- places -------------------------------------------------------------------

    def client_origin(self):
        return tuple(self.window()["client"][:2])

    def image_origin(self):
        x, y = self.client_origin()
        return (x + IMAGE_PLACE[0], y + IMAGE_PLACE[1])

    def picture(self):
        """The square as it stands on the screen, with the pointer away from it."""
        park_mouse()
        ix, iy = self.image_origin()
        return screenshot().crop((ix, iy, ix + oracle.IMAGE_SIZE[0], iy + oracle.IMAGE_SIZE[1]))

    def click_image(self, x, y):
        ix, iy = self.image_origin()
        click_at(ix + x, iy + y)

    # -- the end --------------------------------------------------------------------

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program still runs %.0f s later" % timeout) from None

    def end(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait(20)
        # The next copy is looked for once this one's windows have gone.
        wait_for(lambda: not self.windows(), "the program's windows to go")


class WineTest(unittest.TestCase):
    """A test case with a fresh copy of the program for every test."""

    def setUp(self):
        park_mouse()
        self.z = Zorvel()
        self.addCleanup(lambda: self.z.end())

    def assertCentred(self, window, what, place=None):
        """A window stands with its frame centred on the screen, as Windows
        reports the frame: DWM's visible frame where it answers, else the
        window's rectangle (which is what Wine draws). place is the frame as
        centred_place() found it, for a window that has gone since."""
        frame = place or self.z.centred_place(window["hwnd"])
        self.assertEqual(off_centre(frame), (0, 0), "%s stands at %r" % (what, frame))

    def assertDaySelected(self):
        """The focus is in the day field with its whole text selected, month and
        year as at the start: a 5 typed replaces the day, which Run shows (Wine's
        UI Automation gives no field's text)."""
        self.z.wait_focus("edDay")
        type_text(FIVE_DAY[0])
        key(oracle.RUN_KEY)
        self.z.wait_arrival(FIVE_DAY)


def main():
    global PROGRAM, WININFO
    if len(sys.argv) < 3:
        sys.exit("usage: %s ZORVEL.EXE WININFO.EXE [unittest options]" % sys.argv[0])
    PROGRAM, WININFO = (os.path.abspath(p) for p in sys.argv[1:3])
    for path in (PROGRAM, WININFO):
        if not os.path.exists(path):
            sys.exit("no program at %s" % path)
    prepare_keyboard()
    start_wine()
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2, exit=False).result
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(SKIP)
    sys.exit(0 if result.wasSuccessful() else 1)
