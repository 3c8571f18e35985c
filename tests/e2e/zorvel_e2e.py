"""Drives the real Zorvel program on a virtual desktop, as a person and a screen
reader would: keys and clicks through xdotool, what the screen shows through
AT-SPI and screenshots. What the program must show is in oracle.py.

Each test file runs inside scripts/with-desktop.sh (a display, buses and a
window manager of its own) and gets the path of the program as its first
argument; main() runs its unittest cases. Every wait polls a condition against
a deadline; nothing sleeps for a fixed time where a condition can be polled.

Exits with 77 after one line on stderr when something the tests need is
missing (python3-pyatspi, python3-pil, xdotool, ImageMagick, xmodmap).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

SKIP = 77


def skip_all(why):
    print("zorvel e2e: skipped: %s" % why, file=sys.stderr)
    sys.exit(SKIP)


warnings.simplefilter("ignore", DeprecationWarning)  # pyatspi's own use of older Atspi calls

try:
    import pyatspi
    from gi.repository import Atspi, GLib
except ImportError as error:
    # A Python of its own (pyenv, a venv) does not see Debian's python3-pyatspi;
    # the system's Python does.
    system_python = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system_python) and os.access(system_python, os.X_OK) \
            and not os.environ.get("ZORVEL_E2E_REEXEC"):
        os.environ["ZORVEL_E2E_REEXEC"] = "1"
        os.execv(system_python, [system_python] + sys.argv)
    skip_all("no AT-SPI for Python (%s); install it with scripts/deps.sh test" % error)

try:
    import PIL.Image  # noqa: F401 (the screenshots of xdesktop)
except ImportError:
    skip_all("python3-pil is missing; install it with scripts/deps.sh test")

for _tool, _package in (("xdotool", "xdotool"), ("import", "imagemagick"), ("xmodmap", "x11-xserver-utils")):
    if shutil.which(_tool) is None:
        skip_all("%s is missing (package %s); install it with scripts/deps.sh test" % (_tool, _package))
if not os.environ.get("DISPLAY"):
    skip_all("no display; run the tests under scripts/with-desktop.sh")

import oracle  # noqa: E402
import waits  # noqa: E402
import xdesktop  # noqa: E402
from xdesktop import SCREEN_SIZE, click_at, colours, move_mouse, park_mouse, run, screenshot  # noqa: E402,F401
from waits import Timeout  # noqa: E402,F401

DEFAULT_TIMEOUT = 10.0
# The program under test, from the command line (main()).
PROGRAM = None

# The controls a test talks about, by object name: (AT-SPI role, accessible name).
CONTROLS = {name: (pyatspi.ROLE_TEXT if name in oracle.FIELDS else pyatspi.ROLE_PUSH_BUTTON
                   if name in oracle.BUTTONS else pyatspi.ROLE_LABEL, accessible_name)
            for name, accessible_name in oracle.NAMES.items()}

# Keys of their own for the Cyrillic letters the tests type: keycodes that the
# virtual server leaves free. With a fixed mapping xdotool need not remap a
# spare key on the fly for each letter, which Qt may read too late.
CYRILLIC_KEYCODES = {
    93: "Cyrillic_pe", 97: "Cyrillic_ze", 103: "Cyrillic_o", 120: "Cyrillic_a", 132: "Cyrillic_be",
    149: "Cyrillic_ve", 154: "Cyrillic_ghe", 168: "Cyrillic_de", 178: "Cyrillic_ie", 183: "Cyrillic_io",
    184: "Cyrillic_zhe", 197: "Cyrillic_i", 202: "Cyrillic_shorti", 217: "Cyrillic_ka", 219: "Cyrillic_ya",
}
CYRILLIC_LETTERS = "пзоабвгдеёжийкя"
TYPABLE = set(CYRILLIC_LETTERS) | set(CYRILLIC_LETTERS.upper()) | {chr(c) for c in range(32, 127)}


def sanitized():
    """The program is built with AddressSanitizer, which reserves terabytes of
    address space, so that it cannot run under any address-space limit, and
    keeps freed memory resident (its quarantine)."""
    with open(PROGRAM, "rb") as f:
        return b"__asan_init" in f.read()


# -- waiting --------------------------------------------------------------------

# An accessible that goes away while it is read counts as not yet.
_NOT_YET = (GLib.GError, RuntimeError, LookupError)


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.02, explain=None):
    return waits.wait_for(condition, what, timeout, interval, explain, not_yet=_NOT_YET)


def wait_equal(read, expected, what, timeout=DEFAULT_TIMEOUT):
    waits.wait_equal(read, expected, what, timeout, not_yet=_NOT_YET)


# -- keys, mouse, X ---------------------------------------------------------------

def key(*names):
    """Presses keys (xdotool names: Tab, shift+Tab, Return, alt+Cyrillic_pe, ...)."""
    xdesktop.key(*names, delay=20)


def type_text(text):
    """Types text key by key: ASCII and the Cyrillic letters that have keys."""
    odd = set(text) - TYPABLE
    if odd:
        raise ValueError("no key for %r" % "".join(sorted(odd)))
    if text:
        run("xdotool", "type", "--delay", "15", "--", text)


def prepare_keyboard():
    xdesktop.prepare_keyboard(CYRILLIC_KEYCODES)


def set_dpi(dpi):
    """The desktop's text scale, as the desktop sets it for the programs it starts."""
    subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, check=True, timeout=20)


def active_window():
    """X id of the window that has the input focus."""
    return run("xdotool", "getactivewindow").stdout.strip()


def client_geometry(wid):
    """(x, y, width, height) of an X window's client area in device pixels
    (xwininfo's, which unlike xdotool's leaves out the window manager's frame)."""
    values = {}
    for line in run("xwininfo", "-id", wid).stdout.splitlines():
        name, _, value = line.strip().partition(":")
        values[name] = value.strip()
    return tuple(int(values[n]) for n in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def frame():
    """(left, right, top, bottom) of the window manager's frame around the
    active window, once the window manager has set it."""
    def extents_of_frame():
        out = run("xprop", "-id", active_window(), "_NET_FRAME_EXTENTS").stdout
        return tuple(int(v) for v in out.split("=")[1].split(",")) if "=" in out else None
    return wait_for(extents_of_frame, "the frame of the active window")


def outer_rect(acc):
    """A top-level window with the window manager's frame, on the screen; acc is
    the active window."""
    x, y, w, h = extents(acc)
    left, right, top, bottom = frame()
    return (x - left, y - top, w + left + right, h + top + bottom)


def off_centre(rect):
    """How far a rectangle's centre stands from the screen's, across and down."""
    x, y, w, h = rect
    return (abs(2 * x + w - SCREEN_SIZE[0]) / 2, abs(2 * y + h - SCREEN_SIZE[1]) / 2)


def close_box(acc):
    """Where the close box of the active window's title bar is: at the right end
    of the title bar, half a title bar's height in from the frame's corner."""
    x, y, w, _ = extents(acc)
    _, right, top, _ = frame()
    return (x + w + right - top // 2 - 1, y - top // 2)


def child_pids(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def command_of(pid):
    """A process's command line, as a list; empty once it has gone."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().decode(errors="replace").split("\0")[:-1]
    except OSError:
        return []


# -- AT-SPI -------------------------------------------------------------------------

def extents(acc):
    """(x, y, width, height) of an accessible on the screen."""
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def centre(acc):
    x, y, w, h = extents(acc)
    return (x + w // 2, y + h // 2)


def has_state(acc, state):
    return acc.getState().contains(state)


def selections(acc):
    """The selected ranges of a text field as (start, end) pairs."""
    t = acc.queryText()
    return [tuple(t.getSelection(i)) for i in range(t.getNSelections())]


def descendants(acc):
    for c in acc:
        if c is not None:
            yield c
            yield from descendants(c)


def children(acc, role):
    return [c for c in acc if c is not None and c.getRole() == role]


def find_app(pid):
    """The application of a process on the accessibility bus, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def child_named(parent, name):
    return next((c for c in parent if c is not None and c.name == name), None)


class Listener:
    """AT-SPI events of some kinds, as (type, source's name, detail1), as a
    screen reader hears them. Made before the program starts, so that the
    program knows from the start that someone listens."""

    def __init__(self, *kinds):
        self.kinds = kinds
        self.events = []
        for kind in kinds:
            pyatspi.Registry.registerEventListener(self._heard, kind)

    def _heard(self, event):
        try:
            self.events.append((event.type, event.source.name, event.detail1))
        except Exception:  # an event of a program that has gone
            pass

    def heard(self):
        """All events so far, once those that have come are taken in."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.events

    def forget(self):
        del self.heard()[:]

    def close(self):
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(self._heard, kind)


class Alert:
    """A message box as a screen reader sees it."""

    def __init__(self, acc):
        self.acc = acc
        self.title = acc.name
        # A text too tall for the screen stands in a scrolled view of its own.
        labels = [c.name for c in descendants(acc) if c.getRole() == pyatspi.ROLE_LABEL]
        # The box's text is its longest label; an icon is a label without text.
        self.text = max(labels, key=len) if labels else ""
        self.buttons = children(acc, pyatspi.ROLE_PUSH_BUTTON)
        self.button_names = [b.name for b in self.buttons]
        self.has_icon = bool(children(acc, pyatspi.ROLE_IMAGE)) or any(
            not c.name for c in children(acc, pyatspi.ROLE_LABEL))


class Zorvel:
    """One running copy of the program."""

    def __init__(self, exe=None, timeout=DEFAULT_TIMEOUT, args=(), env=None, preexec_fn=None):
        self.exe = exe or PROGRAM
        self.stderr_file = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([self.exe, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file, env=env, preexec_fn=preexec_fn)
        self._stderr = ""
        self.app = wait_for(self._find_app, "the program on the accessibility bus", timeout)
        self.window = wait_for(lambda: child_named(self.app, oracle.WINDOW_TITLE), "the main window", timeout)
        wait_for(lambda: has_state(self.window, pyatspi.STATE_ACTIVE), "the main window to be active", timeout)
        self.controls = wait_for(self._find_controls, "the controls of the main window", timeout,
                                 explain=lambda: "missing %s" % self.missing_controls)
        self.image = wait_for(lambda: child_named(self.window, oracle.IMAGE_NAME), "Image1", timeout)
        wait_for(lambda: self.focused() is not None, "a control with the focus", timeout)

    # -- finding things ---------------------------------------------------------

    def _find_app(self):
        app = find_app(self.proc.pid)
        if app is None and self.proc.poll() is not None:
            raise AssertionError("the program ended at start-up with status %s: %s"
                                 % (self.proc.returncode, self.stderr()))
        return app

    def _find_controls(self):
        self.missing_controls = ["the group box"]
        group = next(iter(children(self.window, pyatspi.ROLE_PANEL)), None)
        if group is None:
            return None
        self.group = group
        found = {}
        gx, gy, _, _ = extents(group)
        # Extents are in the screen's device pixels: the place in the window's
        # own pixels is where they begin divided by the desktop's scale.
        scale = extents(self.window)[2] / oracle.WINDOW_SIZE[0]
        for c in group:
            for name, (role, acc_name) in CONTROLS.items():
                if c.getRole() == role and c.name == acc_name and name not in found:
                    found[name] = c
            if c.getRole() == pyatspi.ROLE_LABEL:
                x, y, _, _ = extents(c)
                if (round((x - gx) / scale), round((y - gy) / scale)) == oracle.PRIHOD_PLACE:
                    found["lbPrihod"] = c
        # Read again while anything is missing: lbPrihod is found by its place,
        # and the window may move between two readings while it is centred
        # once the window manager has framed it.
        self.missing_controls = sorted((set(CONTROLS) | {"lbPrihod"}) - set(found))
        return None if self.missing_controls else found

    def __getitem__(self, name):
        return self.controls[name]

    # -- state ------------------------------------------------------------------

    def alive(self):
        return self.proc.poll() is None

    def responsive(self):
        """The program answers over AT-SPI (its user-interface thread is not stuck)."""
        try:
            return self.app.name is not None and self.window.childCount > 0
        except (GLib.GError, RuntimeError):
            return False

    def focused(self):
        """Object name of the control with the keyboard focus, or None."""
        return next((name for name, acc in self.controls.items() if has_state(acc, pyatspi.STATE_FOCUSED)), None)

    def wait_focus(self, name, timeout=DEFAULT_TIMEOUT):
        wait_equal(self.focused, name, "the control with the focus", timeout)

    def text(self, field):
        return self.controls[field].queryText().getText(0, -1)

    def date(self):
        """The texts of the three fields."""
        return tuple(self.text(f) for f in oracle.FIELDS)

    def wait_text(self, field, expected, timeout=DEFAULT_TIMEOUT):
        wait_equal(lambda: self.text(field), expected, "the text of %s" % field, timeout)

    def whole_selected(self, field):
        length = len(self.text(field))
        return selections(self[field]) == [(0, length)] if length else selections(self[field]) in ([], [(0, 0)])

    def tab_to(self, name):
        """Moves the focus with Tab until it is in control name."""
        for _ in range(len(oracle.TAB_ORDER) + 1):
            now = self.focused()
            if now == name:
                return
            key("Tab")
            wait_for(lambda: self.focused() not in (None, now), "the focus to leave %s" % now)
        raise AssertionError("Tab never brings the focus to %s" % name)

    def type_date(self, day, month, year):
        """Types the three texts as a user would: Tab to the day field, which then
        has its text selected; Backspace clears a field's selected text, the text
        is typed, and Enter moves on to the next field."""
        self.tab_to("edDay")
        if not self.whole_selected("edDay"):
            # The focus was in the field already, with the caret somewhere in it.
            key("shift+Tab")
            self.wait_focus(oracle.TAB_ORDER[-1])
            key("Tab")
        for field, value in zip(oracle.FIELDS, (day, month, year)):
            self.wait_focus(field)
            wait_for(lambda: self.whole_selected(field), "the whole text of %s selected" % field)
            key("BackSpace")
            self.wait_text(field, "")
            type_text(value)
            self.wait_text(field, value)
            if field != oracle.FIELDS[-1]:
                key("Return")

    def run_command(self):
        """Presses Run with its access key."""
        key(oracle.RUN_KEY)

    def prihod(self):
        """The text of lbPrihod; an empty label is named after its group box."""
        name = self.controls["lbPrihod"].name
        return "" if name == self.group.name else name

    def square(self):
        """The picture's description: the counts row by row, or the empty square."""
        return self.image.description

    def wait_result(self, date):
        """Waits for the sentence and the square of a Run with date."""
        number, counts = oracle.RESULTS[tuple(date)]
        wait_equal(self.prihod, oracle.arrival(number), "lbPrihod")
        wait_equal(self.square, oracle.square(counts), "the square")

    def run_date(self, date=None):
        """Types date (None: leaves the fields as they are), presses Run and waits
        for its result."""
        if date is not None:
            self.type_date(*date)
        self.run_command()
        self.wait_result(date or self.date())

    # -- message boxes and tooltips -----------------------------------------------

    def alerts(self):
        return children(self.app, pyatspi.ROLE_ALERT)

    def tooltips(self):
        return [c.name for c in children(self.app, pyatspi.ROLE_TOOL_TIP) if has_state(c, pyatspi.STATE_SHOWING)]

    def wait_no_tooltip(self):
        wait_for(lambda: not self.tooltips(), "no tooltip on the screen", timeout=15)

    def rest_mouse_on(self, x, y):
        """Moves the mouse from the corner, where no tooltip is left, to a point."""
        park_mouse()
        self.wait_no_tooltip()
        move_mouse(x, y)

    def open_alert(self):
        """The message box that is up, active and ready for keys, or None."""
        for a in self.alerts():
            if has_state(a, pyatspi.STATE_ACTIVE) and any(
                    has_state(b, pyatspi.STATE_FOCUSED) for b in children(a, pyatspi.ROLE_PUSH_BUTTON)):
                return a
        return None

    def wait_alert(self, timeout=DEFAULT_TIMEOUT):
        """Waits for a message box that is up and active; returns it."""
        def ready():
            if not self.alive():
                raise AssertionError("the program ended with status %s: %s" % (self.proc.returncode, self.stderr()))
            return self.open_alert()
        return Alert(wait_for(ready, "a message box", timeout))

    def wait_window_active(self):
        wait_for(lambda: has_state(self.window, pyatspi.STATE_ACTIVE), "the main window to be active")

    def answer(self, alert, how="enter"):
        """Closes a message box: enter, esc, space, ok (a click on OK) or closebox
        (a click on the close box of its title bar)."""
        if how in ("enter", "esc", "space"):
            key({"enter": "Return", "esc": "Escape", "space": "space"}[how])
        elif how == "ok":
            click_at(*centre(alert.buttons[0]))
        elif how == "closebox":
            click_at(*close_box(alert.acc))
        else:
            raise ValueError(how)
        gone = alert.acc
        wait_for(lambda: all(a != gone for a in self.alerts()), "the message box to close")

    def expect_boxes(self, texts, how="enter"):
        """The message boxes that come one after another are exactly texts, each
        closed in turn; only one is ever up at a time. That no further box follows
        is shown by the About box, opened with its access key, which leaves the
        focus where it is: the window takes the key only once the handler that
        opened the boxes has ended, and while a box is up the key goes to that box
        and the box shows instead."""
        seen = []
        for _ in texts:
            alert = self.wait_alert()
            if len(self.alerts()) != 1:
                raise AssertionError("more than one message box at a time: %r"
                                     % [Alert(a).text for a in self.alerts()])
            seen.append(alert.text)
            self.answer(alert, how)
        self.wait_window_active()
        key(oracle.ABOUT_KEY)
        alert = self.wait_alert()
        self.answer(alert, "enter")
        if alert.text.split(oracle.LINE_BREAK)[0] != oracle.ABOUT_NAME:
            seen.append(alert.text)
        if seen != list(texts):
            raise AssertionError("message boxes %r, expected %r" % (seen, list(texts)))

    # -- the picture ------------------------------------------------------------------

    def image_origin(self):
        x, y, _, _ = extents(self.image)
        return x, y

    def picture(self, size=oracle.IMAGE_SIZE):
        """Image1 as it stands on the screen, size device pixels from its corner,
        with no tooltip over it."""
        park_mouse()
        self.wait_no_tooltip()
        ix, iy = self.image_origin()
        return screenshot().crop((ix, iy, ix + size[0], iy + size[1]))

    def click_image(self, x, y, button=1, modifier=None):
        ix, iy = self.image_origin()
        click_at(ix + x, iy + y, button, modifier)

    # -- the end ---------------------------------------------------------------------

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program is still running %.0f s later" % timeout) from None

    def stderr(self):
        if not self.stderr_file.closed:
            self.stderr_file.seek(0)
            self._stderr = self.stderr_file.read().decode("utf-8", "replace")
        return self._stderr

    def end(self):
        """Ends the process, if it runs."""
        if self.alive():
            self.proc.kill()
        self.proc.wait(10)
        self.stderr()
        self.stderr_file.close()

    def stop(self):
        """Ends the process and waits until it has left the accessibility bus: a
        call into a program that has gone waits for AT-SPI's timeout, so the next
        program is looked for only then."""
        self.end()
        desktop = pyatspi.Registry.getDesktop(0)
        wait_for(lambda: all(desktop.getChildAtIndex(i) is not self.app for i in range(desktop.childCount)),
                 "the program to leave the accessibility bus")


class ProgramTest(oracle.TestCase):
    """A test case with a fresh copy of the program for every test."""

    def setUp(self):
        park_mouse()
        self.z = Zorvel()
        self.addCleanup(lambda: self.z.stop())

    def restart(self):
        """Ends the program and starts a fresh copy."""
        self.z.stop()
        self.z = Zorvel()

    def assertFocusSelected(self, name):
        """The focus is in field name with its whole text selected."""
        self.z.wait_focus(name)
        wait_for(lambda: self.z.whole_selected(name), "all of %s selected" % name, timeout=3,
                 explain=lambda: "%r of %r is" % (selections(self.z[name]), self.z.text(name)))

    def assertBoxes(self, texts, how="enter"):
        self.z.expect_boxes(texts, how)

    def assertCentred(self, acc, what):
        """The active window acc stands, with its frame, within a pixel of the
        screen's centre."""
        wait_for(lambda: max(off_centre(outer_rect(acc))) <= 1, "%s centred" % what,
                 explain=lambda: "it stands %r off the centre: %r" % (off_centre(outer_rect(acc)), outer_rect(acc)))


def main():
    global PROGRAM
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-ZORVEL [unittest options]" % sys.argv[0])
    PROGRAM = os.path.abspath(sys.argv[1])
    if not os.access(PROGRAM, os.X_OK):
        sys.exit("no program at %s" % PROGRAM)
    # A program that stops answering must not hang the test: calls over AT-SPI
    # give up after a few seconds.
    Atspi.set_timeout(5000, 15000)
    prepare_keyboard()
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2, warnings="ignore",
                           exit=False).result
    # Every test skipped (a tool that cannot run here): CTest reports the file as skipped.
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(SKIP)
    sys.exit(0 if result.wasSuccessful() else 1)
