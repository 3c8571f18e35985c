"""The accessibility bus restarts (its launcher ends, as when a desktop turns
accessibility off, and a new one starts): the program is on the new bus again
within a few seconds, with its whole tree, its places in device pixels, its
cells' press actions and its focus events; a screen reader started then
reaches what it reached before: the fields' texts, Run's result, the cells
and every box with its text.

The test restarts the bus of its own desktop (scripts/with-desktop.sh, or its
session bus, starts the launcher; the test ends it by its process id, asked of
the session bus, and starts the new one). What
happens on the new bus is read by a fresh process, since this one's AT-SPI
library stays with the bus it first met."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import zorvel_e2e  # noqa: E402
from oracle import (TestCase, APP_TITLE, DAY_RANGE, IMAGE_NAME, INITIAL_ARRIVAL, INITIAL_COUNTS,  # noqa: E402
                    INITIAL_DATE, NAMES, RUN_KEY, WINDOW_SIZE, WINDOW_TITLE, cell_key, cell_name, readings)
from zorvel_e2e import (Alert, Listener, Zorvel, active_window, child_named, child_pids, children,  # noqa: E402
                        client_geometry, command_of, extents, find_app, has_state, key, park_mouse, pyatspi, run,
                        set_dpi, type_text, wait_for)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
DPI = 192


CELL_5 = cell_name(5, INITIAL_COUNTS[4])
CELL_5_READING = readings([5])[0]


def program_of(pid):
    return (command_of(pid) or [""])[0]


def bus_launcher():
    """The process id of what owns the accessibility bus's name on this
    desktop's session bus: the launcher that with-desktop.sh started, or the
    one the session bus started for the first question about it."""
    out = run("dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
              "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
              "string:org.a11y.Bus").stdout.split()
    return int(out[-1])


def bus_address():
    out = run("dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
              "org.a11y.Bus.GetAddress", check=False).stdout.strip()
    return out or None


class BusRestartTest(TestCase):
    def setUp(self):
        set_dpi(DPI)
        self.addCleanup(set_dpi, 96)
        park_mouse()
        self.z = Zorvel()
        self.addCleanup(self.stop_program)

    def stop_program(self):
        # Not Zorvel.stop(): this process's AT-SPI still looks at the old bus.
        self.z.end()

    def restart_bus(self):
        """Ends the desktop's bus launcher (with its bus and registry) and starts
        a new one; returns when the new bus is announced."""
        launcher = bus_launcher()
        self.assertEqual(program_of(launcher), LAUNCHER, "the desktop's own bus launcher")
        before = bus_address()
        os.kill(launcher, signal.SIGTERM)
        wait_for(lambda: program_of(launcher) != LAUNCHER, "the old bus launcher to end")
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def end_launcher():
            for pid in child_pids(launcher.pid):
                os.kill(pid, signal.SIGTERM)
            launcher.terminate()
            launcher.wait(10)
        self.addCleanup(end_launcher)
        address = wait_for(lambda: (lambda a: a if a and a != before else None)(bus_address()), "a new bus")
        return address

    def test_program_is_back_with_its_tree(self):
        z = self.z
        z.run_date()
        wid = active_window()
        self.restart_bus()
        seen = json.loads(self.in_fresh_process("--read", str(z.proc.pid), wid))
        # How soon is a figure, not a check: the test waits for the state.
        print("zorvel e2e: the program was on the new bus after %.1f s" % seen["found_after"], file=sys.stderr)
        self.assertEqual(seen["window"], seen["client"])
        self.assertEqual(seen["window"][2:], [DPI // 96 * v for v in WINDOW_SIZE])
        self.assertEqual(seen["fields"], list(INITIAL_DATE))
        self.assertEqual(seen["cells"][4], CELL_5)
        self.assertEqual(seen["cell_5_at_its_middle"], CELL_5)
        self.assertEqual(seen["box"], CELL_5_READING)
        self.assertEqual(seen["focus_after_tab"], NAMES["edMonth"])
        self.assertTrue(z.alive())

        # A screen reader started now reaches what it reached before: the
        # fields with their texts, Run's result, the cells with their counts in
        # flat review, and every box whole: a cell's reading by Ctrl+5 and by
        # the cell's press action, and a failing day's message.
        if shutil.which("orca") is None:
            print("zorvel e2e: no screen reader part: orca is missing (package orca)", file=sys.stderr)
            return
        from zorvel_orca import ScreenReader, alert, button, containing, field, selected
        from test_orca import review_lines
        sr = ScreenReader()
        self.addCleanup(sr.stop)
        sr.start()

        def hears(*keys, expect):
            mark = sr.mark()
            key(*keys)
            said = sr.wait_spoken(expect, mark)
            sr.settle(0.5)
            return sr.spoken(mark)

        def box_heard(said, text):
            self.assertEqual(said.count(text), 1, said)

        # The fields with their texts as the focus moves on (the reader left it
        # in the month field).
        said = hears("Tab", expect=[field(NAMES["edYear"]), selected(INITIAL_DATE[2])])
        self.assertEqual(said.count(field(NAMES["edYear"])), 1, said)
        hears("shift+Tab", expect=[field(NAMES["edMonth"]), selected(INITIAL_DATE[1])])
        hears("Tab", expect=[field(NAMES["edYear"]), selected(INITIAL_DATE[2])])
        said = hears(RUN_KEY, expect=[containing(INITIAL_ARRIVAL)])
        print("Orca after the bus restarted, at Tab and Run: %r" % said, file=sys.stderr)

        # Flat review from the day field down: labels and texts of the fields,
        # the buttons, the cells with their counts, the arrival sentence.
        hears("shift+Tab", "shift+Tab", expect=[field(NAMES["edDay"])])
        lines = review_lines(INITIAL_COUNTS)
        for i, line in enumerate(lines):
            hears("KP_Up" if i == 0 else "KP_Prior", expect=[line])

        # The boxes: the one a key opens and the one a screen reader's action
        # opens (no key then tells Orca that a window may have come).
        box = [alert(APP_TITLE), CELL_5_READING, button("OK")]
        said = hears(cell_key(5), expect=box)
        box_heard(said, CELL_5_READING)
        print("Orca after the bus restarted, at Ctrl+5: %r" % said, file=sys.stderr)
        hears("Return", expect=[field(NAMES["edDay"])])
        mark = sr.mark()
        self.in_fresh_process("--press", str(z.proc.pid), "5")
        said = sr.wait_spoken(box, mark)
        sr.settle(0.5)
        box_heard(sr.spoken(mark), CELL_5_READING)
        print("Orca after the bus restarted, at the cell's press action: %r" % sr.spoken(mark), file=sys.stderr)
        hears("Return", expect=[field(NAMES["edDay"])])
        key("ctrl+a")
        type_text("32")
        said = hears(RUN_KEY, expect=[alert(APP_TITLE), DAY_RANGE, button("OK")])
        box_heard(said, DAY_RANGE)
        hears("Return", expect=[field(NAMES["edDay"])])
        self.assertTrue(z.alive())

    def in_fresh_process(self, *args):
        """Runs this file with args in a process of its own, whose AT-SPI meets
        the new bus; returns what it printed."""
        reader = subprocess.run([sys.executable, os.path.abspath(__file__), *args],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(reader.returncode, 0, reader.stderr)
        return reader.stdout


def find_after_restart(pid):
    """In a fresh process: the program and its main window on the new bus."""
    zorvel_e2e.Atspi.set_timeout(5000, 15000)
    app = wait_for(lambda: find_app(pid), "the program on the new bus")
    window = wait_for(lambda: child_named(app, WINDOW_TITLE), "the main window")
    return app, window


def press_after_restart(pid, cell):
    """In a fresh process: a cell's press action, as a screen reader does it."""
    _, window = find_after_restart(pid)
    child_named(window, IMAGE_NAME)[cell - 1].queryAction().doAction(0)


def read_after_restart(pid, wid):
    """In a fresh process: finds the program on the new bus and reads it."""
    started = time.monotonic()
    app, window = find_after_restart(pid)
    found_after = time.monotonic() - started
    group = children(window, pyatspi.ROLE_PANEL)[0]
    fields = [c.queryText().getText(0, -1) for c in children(group, pyatspi.ROLE_TEXT)]
    image = child_named(window, IMAGE_NAME)
    cells = [c for c in image]
    x, y, w, h = extents(cells[4])
    at_middle = window.queryComponent().getAccessibleAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)

    focus = Listener("focus:")

    def focus_after_tab():
        heard = focus.heard()
        return heard[-1][1] if heard else None

    cells[4].queryAction().doAction(0)

    def box_text():
        for a in children(app, pyatspi.ROLE_ALERT):
            if has_state(a, pyatspi.STATE_ACTIVE):
                return Alert(a).text or None
        return None
    box = wait_for(box_text, "the reading of cell 5")
    key("Return")
    wait_for(lambda: has_state(window, pyatspi.STATE_ACTIVE), "the main window active again")
    key("Tab")
    month = NAMES["edMonth"]
    focused = wait_for(lambda: focus_after_tab() == month and month, "the focus event of edMonth")
    print(json.dumps({
        "found_after": found_after,
        "window": list(extents(window)),
        "client": client_geometry(wid),
        "fields": fields,
        "cells": [c.name for c in cells],
        "cell_5_at_its_middle": at_middle.name if at_middle else None,
        "box": box,
        "focus_after_tab": focused,
    }))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--read":
        zorvel_e2e.prepare_keyboard()
        read_after_restart(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "--press":
        press_after_restart(int(sys.argv[2]), int(sys.argv[3]))
    else:
        zorvel_e2e.main()
