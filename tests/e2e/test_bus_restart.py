"""The accessibility bus restarts (its launcher ends, as when a desktop turns
accessibility off, and a new one starts): the program is on the new bus again
within a few seconds, with its whole tree, its places in device pixels, its
cells' press actions and its focus events; a screen reader started then
hears it.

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
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import zorvel_e2e  # noqa: E402
from oracle import (IMAGE_NAME, INITIAL_ARRIVAL, INITIAL_COUNTS, INITIAL_DATE, NAMES, RUN_KEY,  # noqa: E402
                    WINDOW_SIZE, WINDOW_TITLE, cell_name, readings)
from zorvel_e2e import (Alert, Listener, Zorvel, active_window, child_named, child_pids, children,  # noqa: E402
                        client_geometry, command_of, extents, find_app, has_state, key, park_mouse, pyatspi, run,
                        set_dpi, wait_for)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
DPI = 192


CELL_5 = cell_name(5, INITIAL_COUNTS[4])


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


class BusRestartTest(unittest.TestCase):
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
        reader = subprocess.run([sys.executable, os.path.abspath(__file__), "--read", str(z.proc.pid), wid],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(reader.returncode, 0, reader.stderr)
        seen = json.loads(reader.stdout)
        # How soon is a figure, not a check: the test waits for the state.
        print("zorvel e2e: the program was on the new bus after %.1f s" % seen["found_after"], file=sys.stderr)
        self.assertEqual(seen["window"], seen["client"])
        self.assertEqual(seen["window"][2:], [DPI // 96 * v for v in WINDOW_SIZE])
        self.assertEqual(seen["fields"], list(INITIAL_DATE))
        self.assertEqual(seen["cells"][4], CELL_5)
        self.assertEqual(seen["cell_5_at_its_middle"], CELL_5)
        self.assertEqual(seen["box"], readings([5])[0])
        self.assertEqual(seen["focus_after_tab"], NAMES["edMonth"])
        self.assertTrue(z.alive())

        # A screen reader started now meets the program on the new bus and
        # follows it: the focus moves on from the month field, and Run.
        if shutil.which("orca") is None:
            print("zorvel e2e: no screen reader part: orca is missing (package orca)", file=sys.stderr)
            return
        from zorvel_orca import ScreenReader, containing, field, selected
        sr = ScreenReader()
        self.addCleanup(sr.stop)
        sr.start()
        mark = sr.mark()
        key("Tab")
        said = sr.wait_spoken([field(NAMES["edYear"]), selected(INITIAL_DATE[2])], mark)
        self.assertEqual(said.count(field(NAMES["edYear"])), 1, said)
        mark = sr.mark()
        key(RUN_KEY)
        said = sr.wait_spoken([containing(INITIAL_ARRIVAL)], mark)
        print("Orca after the bus restarted, at Tab and Run: %r" % said, file=sys.stderr)


def read_after_restart(pid, wid):
    """In a fresh process: finds the program on the new bus and reads it."""
    zorvel_e2e.Atspi.set_timeout(5000, 15000)
    started = time.monotonic()

    app = wait_for(lambda: find_app(pid), "the program on the new bus")
    window = wait_for(lambda: child_named(app, WINDOW_TITLE), "the main window")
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
    else:
        zorvel_e2e.main()
