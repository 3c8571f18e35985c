"""The program's start on a real desktop: nothing given on the command line
changes the window; started without a session bus it starts none and leaves no
process and no file behind, even with a home folder it cannot write to; and the
desktop's bus in the runtime folder still brings screen readers in."""

import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import zorvel_e2e  # noqa: E402
from zorvel_e2e import (CONTROLS, INITIAL_ARRIVAL, WINDOW_TITLE, Zorvel, active_window, extents, key,  # noqa: E402
                        main, park_mouse, run, screenshot, wait_for)

PR_SET_CHILD_SUBREAPER = 36


def children():
    """Processes whose parent is this test, by pid."""
    me = str(os.getpid())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # pid (comm) state ppid ...: comm may hold blanks and parentheses.
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[1] == me:
            found.append(int(entry))
    return found


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, dirs, files in os.walk(folder) for name in dirs + files)


class OptionsIgnoredTest(unittest.TestCase):
    def looks(self, z):
        """Where every control stands in the window, the window's size, and the
        window's pixels outside the fields (whose caret blinks)."""
        wx, wy, ww, wh = extents(z.window)
        places = {name: tuple(a - b for a, b in zip(extents(z[name])[:2], (wx, wy))) + extents(z[name])[2:]
                  for name in CONTROLS}
        park_mouse()
        shot = screenshot().crop((wx, wy, wx + ww, wy + wh))
        for name in ("edDay", "edMonth", "edYear"):
            x, y, w, h = places[name]
            shot.paste((0, 0, 0), (x, y, x + w, y + h))
        return (ww, wh), places, shot.tobytes()

    def test_qt_options_change_nothing(self):
        plain = Zorvel()
        self.addCleanup(plain.stop)
        wait_for(lambda: plain.focused() == "edDay", "the focus in edDay")
        expected = self.looks(plain)
        plain.stop()

        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        style = os.path.join(folder, "red.qss")
        with open(style, "w") as f:
            f.write("* { background: red; color: red; font-size: 30px; }\n")
        args = ("-qwindowtitle", "HELLO", "-reverse", "-stylesheet", style, "-style", "fusion",
                "-platform", "offscreen", "-display", ":9999", "-qwindowgeometry", "100x100+0+0")
        # The window is found by its own caption, on this display, or not at all.
        z = Zorvel(args=args)
        self.addCleanup(z.stop)
        wait_for(lambda: z.focused() == "edDay", "the focus in edDay")
        self.assertEqual(z.window.name, WINDOW_TITLE)
        size, places, pixels = self.looks(z)
        self.assertEqual(size, expected[0])
        self.assertEqual(places, expected[1])
        self.assertTrue(pixels == expected[2], "the window looks different")
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)
        self.assertEqual(z.stderr().strip().splitlines(),
                         ["%s: the program takes no command line and ignores what was given; see %s --help"
                          % (os.path.basename(z.exe), z.exe)])


class NothingLeftBehindTest(unittest.TestCase):
    def setUp(self):
        # Whatever the program leaves running after it ends becomes a child of
        # this test, where it can be seen (and ended).
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            self.skipTest("no child subreaper: %s" % os.strerror(ctypes.get_errno()))
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.addCleanup(self.end_children)

    @staticmethod
    def end_children():
        for pid in children():
            print("  ended what was left: %d %s" % (pid, command_of(pid)), file=sys.stderr)
            os.kill(pid, 9)
            os.waitpid(pid, 0)

    def without_session_bus(self, home, runtime):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                            "XDG_DATA_HOME", "XDG_STATE_HOME")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime)
        return env

    def window_of(self, proc):
        out = run("xdotool", "search", "--all", "--pid", proc.pid, "--name", "^%s$" % WINDOW_TITLE, check=False)
        ids = out.stdout.split()
        return ids[0] if ids else None

    def start_and_close(self, home):
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        started = time.monotonic()
        proc = subprocess.Popen([zorvel_e2e.PROGRAM], env=self.without_session_bus(home, runtime),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            wid = wait_for(lambda: self.window_of(proc), "the main window")
            wait_for(lambda: active_window() == wid, "the main window to be active")
            shown = time.monotonic() - started
            key("alt+F4")
            status = proc.wait(10)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(5)
        err = proc.stderr.read().decode(errors="replace")
        print("  window after %.2f s" % shown, file=sys.stderr)
        self.assertEqual(status, 0, err)
        self.assertEqual(files_under(runtime), [])
        return err

    def assertNothingRunning(self):
        time.sleep(0.5)  # a daemon that forks twice needs a moment to land here
        left = [command_of(pid) for pid in children()]
        self.assertEqual(left, [], "processes left running after the program ended")

    def test_fresh_home_stays_empty(self):
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        self.start_and_close(home)
        self.assertNothingRunning()
        self.assertEqual(files_under(home), [])

    def test_home_that_cannot_be_written(self):
        # Under a plain file nothing can be made, whoever runs the test.
        blocker = os.path.join(self.folder, "file")
        open(blocker, "w").close()
        self.start_and_close(os.path.join(blocker, "home"))
        self.assertNothingRunning()

    def test_desktop_bus_in_the_runtime_folder_serves_screen_readers(self):
        address = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
        path = re.match(r"unix:path=([^,]+)", address)
        if not path:
            self.skipTest("the session bus has no socket file: %s" % address)
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        # libdbus takes only a socket of the user's own there, no symbolic link.
        try:
            os.link(path.group(1), os.path.join(runtime, "bus"))
        except OSError as error:
            self.skipTest("cannot link the session bus's socket here: %s" % error)
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        # Found on the accessibility bus, reached through the session bus that
        # only the runtime folder names.
        z = Zorvel(env=self.without_session_bus(home, runtime))
        self.addCleanup(z.stop)
        z.run_command()
        z.wait_prihod(INITIAL_ARRIVAL)


if __name__ == "__main__":
    main()
