"""Drives the real Zorvel program on a virtual desktop, as a person and a screen
reader would: keys and clicks through xdotool, what the screen shows through
AT-SPI and screenshots.

Each test file runs inside scripts/with-desktop.sh (a display, buses and a
window manager of its own) and gets the path of the program as its first
argument; main() runs its unittest cases. Every wait polls a condition against
a deadline; nothing sleeps for a fixed time where a condition can be polled.

Exits with 77 after one line on stderr when something the tests need is
missing (python3-pyatspi, xdotool, ImageMagick, xmodmap).
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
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
    from PIL import Image
except ImportError:
    Image = None

for _tool, _package in (("xdotool", "xdotool"), ("import", "imagemagick"), ("xmodmap", "x11-xserver-utils")):
    if shutil.which(_tool) is None:
        skip_all("%s is missing (package %s); install it with scripts/deps.sh test" % (_tool, _package))
if Image is None:
    skip_all("python3-pil is missing; install it with scripts/deps.sh test")
if not os.environ.get("DISPLAY"):
    skip_all("no display; run the tests under scripts/with-desktop.sh")

WINDOW_TITLE = "Zorvel - Характеристика человека"
APP_TITLE = "Zorvel"
IMAGE_NAME = "Квадрат"
IMAGE_HINT = "Нажмите на квадратик, чтобы прочитать текст"
# The picture's description ends with the keys that read its cells.
CELL_KEYS = "Клавиши с Ctrl+1 по Ctrl+9 показывают текст квадратов"
EMPTY_SQUARE = "Пустой квадрат 3 на 3. " + CELL_KEYS
IMAGE_SIZE = (208, 169)
GRID_X = (0, 69, 138, 207)
GRID_Y = (0, 56, 112, 168)

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
OLIVE = (128, 128, 0)
GREEN = (0, 128, 0)

INITIAL_DATE = ("10", "12", "1978")
INITIAL_ARRIVAL = "Ты пришёл на землю в 14-й раз"
INITIAL_ROWS = "Ряды: 5 3 0; 0 0 0; 2 1 3. " + CELL_KEYS

TRY_AGAIN = " .Попробуй ещё."
DAY_RANGE = "Диапазон дня выходит за 1>X>31" + TRY_AGAIN
MONTH_RANGE = "Диапазон месяца выходит за 1>X>12" + TRY_AGAIN
YEAR_RANGE = "Диапазон года выходит за 1890>X>2050" + TRY_AGAIN


def not_an_integer(text):
    return "'%s' is not a valid integer value" % text


def arrival(number):
    return "Ты пришёл на землю в %d-й раз" % number


def rows(counts):
    """The picture's description for nine counts, row by row."""
    return "Ряды: " + "; ".join(" ".join(str(c) for c in counts[r:r + 3]) for r in (0, 3, 6)) + ". " + CELL_KEYS


# The controls a test talks about, by object name: (AT-SPI role, accessible name).
CONTROLS = {
    "edDay": (pyatspi.ROLE_TEXT, "День"),
    "edMonth": (pyatspi.ROLE_TEXT, "Месяц"),
    "edYear": (pyatspi.ROLE_TEXT, "Год"),
    "bnRun": (pyatspi.ROLE_PUSH_BUTTON, "Пуск"),
    "bnAbout": (pyatspi.ROLE_PUSH_BUTTON, "О программе"),
    "bbClose": (pyatspi.ROLE_PUSH_BUTTON, "Закрыть"),
    "Label1": (pyatspi.ROLE_LABEL, "День:"),
    "Label2": (pyatspi.ROLE_LABEL, "Месяц:"),
    "Label3": (pyatspi.ROLE_LABEL, "Год:"),
}
FIELDS = ("edDay", "edMonth", "edYear")
TAB_ORDER = FIELDS + ("bnRun", "bnAbout", "bbClose")
# lbPrihod has no fixed name (it shows the arrival sentence); it is the label at
# this place in the group box.
PRIHOD_PLACE = (8, 144)
# The main window's client area in its own pixels.
WINDOW_SIZE = (441, 180)

DEFAULT_TIMEOUT = 10.0
# The program under test, from the command line (main()).
PROGRAM = None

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


class Timeout(AssertionError):
    pass


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.02):
    """Polls condition() until it returns something true, and returns that.
    An accessible that goes away while it is read counts as not yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except (GLib.GError, RuntimeError, LookupError):
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def run(*args, check=True, timeout=20):
    return subprocess.run([str(a) for a in args], check=check, timeout=timeout, capture_output=True, text=True)


def xdotool(*args):
    run("xdotool", *args)


def key(*names):
    """Presses keys (xdotool names: Tab, shift+Tab, Return, alt+Cyrillic_pe, ...)."""
    xdotool("key", "--delay", "20", *names)


def type_text(text):
    """Types text key by key: ASCII and the Cyrillic letters that have keys."""
    odd = set(text) - TYPABLE
    if odd:
        raise ValueError("no key for %r" % "".join(sorted(odd)))
    if text:
        xdotool("type", "--delay", "15", "--", text)


# The X server takes the fake motion and the presses in order, so nothing needs
# to wait for the pointer to arrive (--sync would, and it hangs when the pointer
# is there already).
def move_mouse(x, y, *then):
    xdotool("mousemove", x, y, *then)


def click_at(x, y, button=1, modifier=None):
    click = ("click", button)
    if modifier:
        click = ("keydown", modifier, *click, "keyup", modifier)
    move_mouse(x, y, *click)


def park_mouse():
    """Moves the pointer to a corner of the screen, away from every window."""
    move_mouse(1279, 1023)


def prepare_keyboard():
    args = ["xmodmap"]
    for code, sym in CYRILLIC_KEYCODES.items():
        args += ["-e", "keycode %d = %s %s" % (code, sym, sym[:9] + sym[9:].upper())]
    run(*args)


def extents(acc):
    """(x, y, width, height) of an accessible on the screen."""
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def centre(acc):
    x, y, w, h = extents(acc)
    return (x + w // 2, y + h // 2)


def set_dpi(dpi):
    """The desktop's text scale, as the desktop sets it for the programs it starts."""
    subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, check=True, timeout=20)


def has_state(acc, state):
    return acc.getState().contains(state)


def text_of(acc):
    return acc.queryText().getText(0, -1)


def selections(acc):
    """The selected ranges of a text field as (start, end) pairs."""
    t = acc.queryText()
    return [tuple(t.getSelection(i)) for i in range(t.getNSelections())]


def active_window():
    """X id of the window that has the input focus."""
    return run("xdotool", "getactivewindow").stdout.strip()


def frame_extents(wid):
    """(left, right, top, bottom) of the window manager's frame around a window."""
    out = run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=")[1].split(","))


SCREEN_SIZE = (1280, 1024)  # the virtual desktop's, from scripts/with-desktop.sh


def outer_rect(acc):
    """A top-level window with the window manager's frame, on the screen; acc is
    the active window."""
    x, y, w, h = extents(acc)
    left, right, top, bottom = wait_for(lambda: frame_extents(active_window()), "the frame of the window")
    return (x - left, y - top, w + left + right, h + top + bottom)


def off_centre(rect):
    """How far a rectangle's centre stands from the screen's, across and down."""
    x, y, w, h = rect
    return (abs(2 * x + w - SCREEN_SIZE[0]) / 2, abs(2 * y + h - SCREEN_SIZE[1]) / 2)


def close_box(acc):
    """Where the close box of the active window's title bar is: at the right end
    of the title bar, half a title bar's height in from the frame's corner."""
    x, y, w, _ = extents(acc)
    frame = wait_for(lambda: frame_extents(active_window()), "the frame of the active window")
    _, right, top, _ = frame
    return (x + w + right - top // 2 - 1, y - top // 2)


def screenshot():
    """The whole screen as an RGB picture."""
    data = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True, timeout=30).stdout
    return Image.open(io.BytesIO(data)).convert("RGB")


def descendants(acc):
    for c in acc:
        if c is not None:
            yield c
            yield from descendants(c)


class Alert:
    """A message box as a screen reader sees it."""

    def __init__(self, acc):
        self.acc = acc
        self.title = acc.name
        self.description = acc.description
        children = [c for c in acc if c is not None]
        # A text too tall for the screen stands in a scrolled view of its own.
        labels = [c.name for c in descendants(acc) if c.getRole() == pyatspi.ROLE_LABEL]
        # The box's text is its longest label; an icon is a label without text.
        self.text = max(labels, key=len) if labels else ""
        self.buttons = [c for c in children if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        self.button_names = [b.name for b in self.buttons]
        self.has_icon = any(c.getRole() == pyatspi.ROLE_IMAGE or
                            (c.getRole() == pyatspi.ROLE_LABEL and not c.name) for c in children)

    def __repr__(self):
        return "Alert(%r, %r)" % (self.title, self.text)


class Zorvel:
    """One running copy of the program."""

    def __init__(self, exe=None, timeout=DEFAULT_TIMEOUT, args=(), env=None, preexec_fn=None):
        self.exe = exe or PROGRAM
        self.stderr_file = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([self.exe, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file, env=env, preexec_fn=preexec_fn)
        self._stderr = ""
        self.app = wait_for(self._find_app, "the program on the accessibility bus", timeout)
        self.window = wait_for(self._find_window, "the main window", timeout)
        wait_for(lambda: has_state(self.window, pyatspi.STATE_ACTIVE), "the main window to be active", timeout)
        self.controls = wait_for(self._find_controls, "the controls of the main window", timeout)
        self.image = wait_for(lambda: self._child(self.window, IMAGE_NAME), "Image1", timeout)
        wait_for(lambda: self.focused() is not None, "a control with the focus", timeout)

    # -- finding things ---------------------------------------------------

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == self.proc.pid:
                return a
        if self.proc.poll() is not None:
            raise AssertionError("the program ended at start-up with status %s: %s"
                                 % (self.proc.returncode, self.stderr()))
        return None

    def _find_window(self):
        return self._child(self.app, WINDOW_TITLE)

    @staticmethod
    def _child(parent, name, role=None):
        for c in parent:
            if c is not None and c.name == name and (role is None or c.getRole() == role):
                return c
        return None

    def _find_controls(self):
        group = next((c for c in self.window if c is not None and c.getRole() == pyatspi.ROLE_PANEL), None)
        if group is None:
            return None
        self.group = group
        found = {}
        gx, gy, _, _ = extents(group)
        # Extents are in the screen's device pixels: the place in the window's
        # own pixels is where they begin divided by the desktop's scale.
        scale = extents(self.window)[2] / WINDOW_SIZE[0]
        for c in group:
            for name, (role, acc_name) in CONTROLS.items():
                if c.getRole() == role and c.name == acc_name and name not in found:
                    found[name] = c
            if c.getRole() == pyatspi.ROLE_LABEL:
                x, y, _, _ = extents(c)
                if (round((x - gx) / scale), round((y - gy) / scale)) == PRIHOD_PLACE:
                    found["lbPrihod"] = c
        # Read again while anything is missing: lbPrihod is found by its place,
        # and the window may move between two readings while it is centred
        # once the window manager has framed it.
        self.missing_controls = sorted((set(CONTROLS) | {"lbPrihod"}) - set(found))
        if self.missing_controls:
            return None
        return found

    def __getitem__(self, name):
        return self.controls[name]

    # -- state --------------------------------------------------------------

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
        for name, acc in self.controls.items():
            if has_state(acc, pyatspi.STATE_FOCUSED):
                return name
        return None

    def wait_focus(self, name, timeout=DEFAULT_TIMEOUT):
        try:
            wait_for(lambda: self.focused() == name, "the focus in %s" % name, timeout)
        except Timeout:
            raise AssertionError("the focus is in %s, not in %s" % (self.focused(), name)) from None

    def text(self, field):
        return text_of(self.controls[field])

    def wait_text(self, field, expected, timeout=DEFAULT_TIMEOUT):
        try:
            wait_for(lambda: self.text(field) == expected, "%s to read %r" % (field, expected), timeout)
        except Timeout:
            raise AssertionError("%s reads %r, not %r" % (field, self.text(field), expected)) from None

    def whole_selected(self, field):
        length = len(self.text(field))
        return selections(self[field]) == [(0, length)] if length else selections(self[field]) in ([], [(0, 0)])

    def tab_to(self, name):
        """Moves the focus with Tab until it is in control name."""
        for _ in range(len(TAB_ORDER) + 1):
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
            self.wait_focus("bbClose")
            key("Tab")
        for field, value in zip(FIELDS, (day, month, year)):
            self.wait_focus(field)
            wait_for(lambda: self.whole_selected(field), "the whole text of %s selected" % field)
            key("BackSpace")
            self.wait_text(field, "")
            type_text(value)
            self.wait_text(field, value)
            if field != "edYear":
                key("Return")

    def run_command(self):
        """Presses Run with its access key, Alt+П."""
        key("alt+Cyrillic_pe")

    def prihod(self):
        """The text of lbPrihod; an empty label is named after its group box."""
        name = self.controls["lbPrihod"].name
        return "" if name == self.group.name else name

    def wait_prihod(self, expected, timeout=DEFAULT_TIMEOUT):
        try:
            wait_for(lambda: self.prihod() == expected, "lbPrihod to read %r" % expected, timeout)
        except Timeout:
            raise AssertionError("lbPrihod reads %r, not %r" % (self.prihod(), expected)) from None

    def square(self):
        """The picture's description: the counts row by row, or the empty square."""
        return self.image.description

    def wait_square(self, expected, timeout=DEFAULT_TIMEOUT):
        try:
            wait_for(lambda: self.square() == expected, "the square to read %r" % expected, timeout)
        except Timeout:
            raise AssertionError("the square reads %r, not %r" % (self.square(), expected)) from None

    def image_origin(self):
        x, y, _, _ = extents(self.image)
        return x, y

    # -- message boxes --------------------------------------------------------

    def alerts(self):
        return [c for c in self.app if c is not None and c.getRole() == pyatspi.ROLE_ALERT]

    def tooltips(self):
        return [c.name for c in self.app
                if c is not None and c.getRole() == pyatspi.ROLE_TOOL_TIP and has_state(c, pyatspi.STATE_SHOWING)]

    def open_alert(self):
        """The message box that is up, active and ready for keys, or None."""
        for a in self.alerts():
            if has_state(a, pyatspi.STATE_ACTIVE) and any(
                    b.getRole() == pyatspi.ROLE_PUSH_BUTTON and has_state(b, pyatspi.STATE_FOCUSED) for b in a):
                return a
        return None

    def wait_alert(self, timeout=DEFAULT_TIMEOUT):
        """Waits for a message box that is up and active; returns it."""
        def ready():
            if not self.alive():
                raise AssertionError("the program ended with status %s: %s" % (self.proc.returncode, self.stderr()))
            return self.open_alert()
        return Alert(wait_for(ready, "a message box", timeout))

    def answer(self, alert, how="enter"):
        """Closes a message box: enter, esc, space, ok (a click on OK) or closebox
        (a click on the close box of its title bar)."""
        if how == "enter":
            key("Return")
        elif how == "esc":
            key("Escape")
        elif how == "space":
            key("space")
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
        wait_for(lambda: has_state(self.window, pyatspi.STATE_ACTIVE), "the main window to be active again")
        key("alt+Cyrillic_o")
        alert = self.wait_alert()
        self.answer(alert, "enter")
        if alert.text.split("\r\n")[0] != APP_TITLE:
            seen.append(alert.text)
        if seen != list(texts):
            raise AssertionError("message boxes %r, expected %r" % (seen, list(texts)))

    # -- the picture --------------------------------------------------------------

    def picture(self):
        """Image1 as it stands on the screen, 208 by 169 pixels, with no tooltip
        over it."""
        park_mouse()
        wait_for(lambda: not self.tooltips(), "no tooltip on the screen", timeout=15)
        ix, iy = self.image_origin()
        return screenshot().crop((ix, iy, ix + IMAGE_SIZE[0], iy + IMAGE_SIZE[1]))

    def click_image(self, x, y, button=1, modifier=None):
        ix, iy = self.image_origin()
        click_at(ix + x, iy + y, button, modifier)

    # -- the end -----------------------------------------------------------------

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

    def stop(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait(5)
        self.stderr()
        self.stderr_file.close()
        # A call into a program that has gone waits for AT-SPI's timeout, so the
        # next program is looked for only once this one has left the desktop.
        desktop = pyatspi.Registry.getDesktop(0)
        wait_for(lambda: all(desktop.getChildAtIndex(i) is not self.app for i in range(desktop.childCount)),
                 "the program to leave the accessibility bus")


class ProgramTest(unittest.TestCase):
    """A test case with a fresh copy of the program for every test."""

    def setUp(self):
        park_mouse()
        self.z = Zorvel()
        self.addCleanup(self.z.stop)

    def assertFocusSelected(self, name):
        """The focus is in field name with its whole text selected."""
        self.z.wait_focus(name)
        try:
            wait_for(lambda: self.z.whole_selected(name), "all of %s selected" % name, timeout=3)
        except Timeout:
            raise AssertionError("%s has %r selected, not all of %r"
                                 % (name, selections(self.z[name]), self.z.text(name))) from None

    def assertBoxes(self, texts, how="enter"):
        self.z.expect_boxes(texts, how)

    def assertCentred(self, acc, what):
        """The active window acc stands, with its frame, within a pixel of the
        screen's centre."""
        try:
            wait_for(lambda: max(off_centre(outer_rect(acc))) <= 1, "%s centred" % what)
        except Timeout:
            raise AssertionError("%s stands %r off the centre: %r"
                                 % (what, off_centre(outer_rect(acc)), outer_rect(acc))) from None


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
