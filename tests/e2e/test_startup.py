"""The program's start on a real desktop: nothing given on the command line
changes the window; started without a session bus it starts none and leaves no
process and no file behind, even with a home folder it cannot write to; and the
desktop's bus in the runtime folder still brings screen readers in."""

import ctypes
import errno
import os
import re
import resource
import signal
import socket
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import zorvel_e2e  # noqa: E402
from oracle import (TestCase, FIELDS, NEEDS, RUNTIME_UNSET, WINDOW_TITLE, display_lost, display_refused,  # noqa: E402
                    display_no_server, display_silent, display_without_screen, field_error, limit_too_tight,
                    options_ignored, runtime_missing, runtime_relative, runtime_unreachable, runtime_unsuitable)
from zorvel_e2e import (CONTROLS, Zorvel, active_window, command_of, extents, key, main, park_mouse, run,  # noqa: E402
                        sanitized, screenshot, wait_for)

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


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, dirs, files in os.walk(folder) for name in dirs + files)


class OptionsIgnoredTest(TestCase):
    def looks(self, z):
        """Where every control stands in the window, the window's size, and the
        window's pixels outside the fields (whose caret blinks)."""
        wx, wy, ww, wh = extents(z.window)
        places = {name: tuple(a - b for a, b in zip(extents(z[name])[:2], (wx, wy))) + extents(z[name])[2:]
                  for name in CONTROLS}
        park_mouse()
        shot = screenshot().crop((wx, wy, wx + ww, wy + wh))
        for name in FIELDS:
            x, y, w, h = places[name]
            shot.paste((0, 0, 0), (x, y, x + w, y + h))
        return (ww, wh), places, shot.tobytes()

    def test_qt_options_change_nothing(self):
        plain = Zorvel()
        self.addCleanup(plain.stop)
        plain.wait_focus("edDay")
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
        z.wait_focus("edDay")
        self.assertEqual(z.window.name, WINDOW_TITLE)
        size, places, pixels = self.looks(z)
        self.assertEqual(size, expected[0])
        self.assertEqual(places, expected[1])
        self.assertTrue(pixels == expected[2], "the window looks different")
        z.run_date()
        self.assertEqual(z.stderr().strip().splitlines(), [options_ignored(os.path.basename(z.exe), z.exe)])


class NothingLeftBehindTest(TestCase):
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
            print("  ended what was left: %d %s" % (pid, " ".join(command_of(pid))), file=sys.stderr)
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
        left = [" ".join(command_of(pid)) for pid in children()]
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
        # Also in a runtime folder that the program does not take as one (open
        # to all): the bus in it is still the desktop's, and no other is started.
        for mode, line in ((0o700, ""), (0o777, None)):
            with self.subTest("mode %04o" % mode):
                runtime = os.path.join(self.folder, "runtime %o" % mode)
                os.mkdir(runtime)
                os.chmod(runtime, mode)
                # libdbus takes only a socket of the user's own there, no symbolic link.
                try:
                    os.link(path.group(1), os.path.join(runtime, "bus"))
                except OSError as error:
                    self.skipTest("cannot link the session bus's socket here: %s" % error)
                home = os.path.join(self.folder, "home %o" % mode)
                os.mkdir(home)
                # Found on the accessibility bus, reached through the session bus that
                # only the runtime folder names.
                z = Zorvel(env=self.without_session_bus(home, runtime))
                self.addCleanup(z.stop)
                z.run_date()
                key("alt+F4")
                self.assertEqual(z.wait_exit(), 0, z.stderr())
                expected = line if line is not None else runtime_unsuitable(
                    runtime, "has mode 0777, where only its owner may use it (0700)") + "\n"
                self.assertEqual(z.stderr(), expected)
                self.assertNothingRunning()
                self.assertEqual(sorted(os.listdir(runtime)), ["bus"])
                self.assertEqual(os.stat(runtime).st_mode & 0o7777, mode)


def run_and_close(test, **start):
    """Starts the program, has it Run, closes it with Alt+F4: its stderr."""
    z = Zorvel(**start)
    test.addCleanup(z.stop)
    z.run_date()
    key("alt+F4")
    test.assertEqual(z.wait_exit(), 0, z.stderr())
    z.stop()
    return z.stderr()


def limited(kind, value):
    return lambda: resource.setrlimit(kind, (value, value))


def start_failing(env=None, preexec_fn=None, timeout=20):
    """Starts the program where it must not start: its status and stderr."""
    proc = subprocess.Popen([zorvel_e2e.PROGRAM], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env, preexec_fn=preexec_fn)
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise AssertionError("the program neither started nor ended") from None
    return proc.returncode, err.decode(errors="replace")


# Ten megabytes of UTF-8: Cyrillic words, digits, blanks.
PIECE = "Пример 12 текста "
TEN_MEGABYTES = (PIECE * (10_000_000 // len(PIECE.encode()) + 2))[:5_900_000]

# Owns the clipboard with the text on stdin until it is ended (GTK serves a
# large selection in increments, as desktop programs do).
CLIPBOARD_OWNER = """
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.stdin.read(), -1)
print("ready", flush=True)
Gtk.main()
"""


def own_clipboard(test, text):
    """Another program on the desktop that has copied text."""
    owner = subprocess.Popen(["/usr/bin/python3", "-c", CLIPBOARD_OWNER], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    test.addCleanup(lambda: (owner.kill(), owner.wait()))
    owner.stdin.write(text)
    owner.stdin.close()
    test.assertEqual(owner.stdout.readline(), "ready\n")


class LimitTest(TestCase):
    """Under too tight a resource limit the program ends at once with one line
    that names the limit (Qt's own start would hang or blame its plugin); at
    the limit it needs, it starts and works."""

    def cases(self):
        # (limit, its name, value in ulimit's units, bytes per unit); the
        # values are those where Qt's start failed, hung or blamed its plugin,
        # and where Run's box quoting a ten-megabyte day ran out of memory.
        for files in (4, 7, 8, 9, 31):
            yield resource.RLIMIT_NOFILE, "files", files, 1
        if not sanitized():
            yield resource.RLIMIT_AS, "space", 80000, 1024
            yield resource.RLIMIT_AS, "space", 95000, 1024
            yield resource.RLIMIT_DATA, "data", 15000, 1024
            yield resource.RLIMIT_DATA, "data", 65536, 1024

    def test_too_tight_limits_are_named(self):
        for kind, name, value, unit in self.cases():
            with self.subTest(limit=name, value=value):
                status, err = start_failing(preexec_fn=limited(kind, value * unit))
                self.assertEqual((status, err), (1, limit_too_tight(name, value) + "\n"))

    def test_starts_at_the_limits_it_needs(self):
        needs = [(resource.RLIMIT_NOFILE, NEEDS["files"])]
        if not sanitized():
            needs += [(resource.RLIMIT_AS, NEEDS["space"] * 1024), (resource.RLIMIT_DATA, NEEDS["data"] * 1024)]
        for kind, value in needs:
            with self.subTest(limit=kind):
                run_and_close(self, preexec_fn=limited(kind, value))

    def test_ten_megabytes_pasted_at_the_limits_it_needs(self):
        if sanitized():
            self.skipTest("no memory limit under AddressSanitizer")
        # Under each memory limit a start needs, the program still takes ten
        # megabytes from the clipboard, edits and undoes there, shows Run's
        # box that quotes the text, and clears the field.
        self.assertGreaterEqual(len(TEN_MEGABYTES.encode()), 10_000_000)
        for kind, name in ((resource.RLIMIT_AS, "space"), (resource.RLIMIT_DATA, "data")):
            with self.subTest(limit=name):
                self.ten_megabytes_pasted(limited(kind, NEEDS[name] * 1024))

    def ten_megabytes_pasted(self, preexec_fn):
        own_clipboard(self, TEN_MEGABYTES)
        z = Zorvel(preexec_fn=preexec_fn)
        self.addCleanup(z.stop)
        z.wait_focus("edDay")
        key("ctrl+a")
        key("ctrl+v")
        count = lambda: z["edDay"].queryText().characterCount  # noqa: E731

        def reached(length, what):
            # The general error box ("std::bad_alloc.") comes instead where memory runs out.
            def there():
                if z.alerts():
                    raise AssertionError("a box instead of %s: %r" % (what, z.wait_alert().text))
                return count() == length
            wait_for(there, what, timeout=60, explain=lambda: "%d characters; stderr: %s" % (count(), z.stderr()))
        reached(len(TEN_MEGABYTES), "the paste in edDay")
        key("End")
        key("7")
        reached(len(TEN_MEGABYTES) + 1, "a key at the end")
        key("ctrl+z")
        reached(len(TEN_MEGABYTES), "Ctrl+Z")
        key("ctrl+shift+z")
        reached(len(TEN_MEGABYTES) + 1, "Ctrl+Shift+Z")
        z.run_command()
        alert = z.wait_alert(timeout=60)
        self.assertEqual(alert.text, field_error(TEN_MEGABYTES + "7"))
        z.answer(alert)
        z.wait_focus("edDay")
        key("ctrl+a")
        key("Delete")
        wait_for(lambda: count() == 0, "the field cleared")
        self.assertTrue(z.responsive())
        self.assertNotIn("bad_alloc", z.stderr())
        z.stop()

    def test_a_start_that_dies_under_a_limit_leaves_its_words(self):
        if sanitized():
            self.skipTest("no address-space limit under AddressSanitizer")
        # Too little even for the dynamic loader, before any code of the
        # program's own: its line is on stderr as it wrote it.
        status, err = start_failing(preexec_fn=limited(resource.RLIMIT_AS, 70000 * 1024))
        self.assertEqual(status, 127)
        self.assertRegex(err, r"^%s: error while loading shared libraries: \S+: failed to map segment from "
                              r"shared object\n$" % re.escape(zorvel_e2e.PROGRAM))


def write_authority(path, cookie, family=65535, address=b"", number=b""):
    """An authority file with one cookie: for every display (FamilyWild) unless
    a family, an address and a display number are given."""
    def counted(b):
        return len(b).to_bytes(2, "big") + b
    with open(path, "wb") as f:
        f.write(family.to_bytes(2, "big") + counted(address) + counted(number) + counted(b"MIT-MAGIC-COOKIE-1")
                + counted(cookie))


class OwnXServer(TestCase):
    """An X server of the test's own, which asks for a cookie."""

    LISTEN = ("-nolisten", "tcp")
    SCREENS = 1
    # Display numbers to try in turn, or none for the first free one.
    NUMBERS = ()

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.authority = os.path.join(self.folder, "server")
        self.cookie = os.urandom(16)
        write_authority(self.authority, self.cookie)
        for number in self.NUMBERS or (None,):
            if number is not None and os.path.lexists("/tmp/.X%d-lock" % number):
                continue
            self.number = self.start_server(number)
            if self.number:
                break
        else:
            self.skipTest("no free display among %s" % (self.NUMBERS,))
        self.assertTrue(self.number, "Xvfb did not start")
        self.display = ":" + self.number

    def start_server(self, number):
        """Xvfb on the given display or the first free one: its number, or
        nothing when it could not start there."""
        read_end, write_end = os.pipe()
        screens = []
        for screen in range(self.SCREENS):
            screens += ["-screen", str(screen), "640x480x24"]
        # -noreset: as on a desktop, the server does not start over whenever its
        # last client (one of the test's look-ups) leaves, turning away a client
        # that knocks meanwhile.
        self.server = subprocess.Popen(["Xvfb", *([":%d" % number] if number is not None else []),
                                        "-displayfd", str(write_end), "-auth", self.authority, *self.LISTEN,
                                        "-noreset", *screens],
                                       pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            started = f.readline().strip()
        if started:
            self.addCleanup(self.end_server, self.server)
        else:
            self.server.wait(10)
        return started

    def end_server(self, server=None):
        server = server or self.server
        if server.poll() is None:
            server.terminate()
        server.wait(10)

    def env(self, authority):
        env = dict(os.environ, DISPLAY=self.display, XAUTHORITY=authority)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def start_with_cookie(self, env=None):
        """The program on this server, with the cookie: started once its window is up."""
        proc = subprocess.Popen([zorvel_e2e.PROGRAM], env=env or self.env(self.authority), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.end_program, proc)
        search = ["xdotool", "search", "--pid", str(proc.pid), "--name", "^%s$" % WINDOW_TITLE]

        def shown():
            if proc.poll() is not None:
                raise AssertionError("the program ended with status %s: %s"
                                     % (proc.returncode, proc.communicate()[1].decode(errors="replace")))
            return subprocess.run(search, env=self.env(self.authority), capture_output=True, text=True).stdout.strip()
        # A sanitized program on a busy machine takes its time to show the window.
        wait_for(shown, "the main window on the display", timeout=60)
        return proc

    @staticmethod
    def end_program(proc):
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        proc.stderr.close()


class AuthorisationTest(OwnXServer):
    """A client without the cookie, or with a wrong one, is refused, and the
    program says so with the server's reason."""

    def test_refused_client_is_told_why(self):
        wrong = os.path.join(self.folder, "wrong")
        write_authority(wrong, os.urandom(16))
        cases = (("no cookie", os.path.join(self.folder, "none"),
                  "Authorization required, but no authorization protocol specified"),
                 ("wrong cookie", wrong, "Invalid MIT-MAGIC-COOKIE-1 key"))
        for what, authority, reason in cases:
            with self.subTest(what):
                status, err = start_failing(env=self.env(authority))
                self.assertEqual((status, err), (1, display_refused(self.display, reason) + "\n"))

    def test_client_with_the_cookie_starts(self):
        self.start_with_cookie()


class SilentXServerTest(OwnXServer):
    """An X server that is stopped (SIGSTOP) takes the connection and never
    answers: the program does not wait for ever, and says so."""

    def test_stopped_server_is_named(self):
        os.kill(self.server.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, self.server.pid, signal.SIGCONT)
        status, err = start_failing(env=self.env(self.authority))
        self.assertEqual((status, err), (1, display_silent(self.display) + "\n"))


class LocalTcpDisplayTest(OwnXServer):
    """A display reached over TCP on this machine, as ssh -X gives one
    (DISPLAY=localhost:10), has its cookie filed under the machine's name as a
    local display: the program finds it, as Xlib does, and starts."""

    LISTEN = ("-listen", "tcp")

    def test_starts_with_the_local_cookie(self):
        client = os.path.join(self.folder, "client")
        write_authority(client, self.cookie, 256, socket.gethostname().encode(), self.number.encode())
        self.display = "localhost:" + self.number
        self.authority = client
        self.start_with_cookie()


class ScreenTest(OwnXServer):
    """A DISPLAY that names a screen its server does not have (:N.1 on a server
    with one screen) is named as such, with the screens the server has."""

    def test_missing_screen_is_named(self):
        # The server of setUp has one screen; another has two.
        for screens in (1, 2):
            if screens > 1:
                self.SCREENS = screens
                self.display = ":" + self.start_server(None)
            for screen in (screens, 7):
                with self.subTest(screens=screens, screen=screen):
                    env = dict(self.env(self.authority), DISPLAY="%s.%d" % (self.display, screen))
                    status, err = start_failing(env=env)
                    self.assertEqual((status, err),
                                     (1, display_without_screen(self.display, screen, screens) + "\n"))

    def test_screen_zero_starts(self):
        self.display += ".0"
        self.start_with_cookie()


class HighDisplayTest(OwnXServer):
    """A local display above the range of TCP ports (:70000 and up; Xvfb runs
    there on its socket alone): the program starts on it, and where no server
    runs says so with the socket, as for any other."""

    NUMBERS = tuple(range(70000 + os.getpid() % 1000, 80000, 997))[:8]

    def test_starts_on_the_display(self):
        self.start_with_cookie()

    def test_display_with_no_server_is_named(self):
        number = int(self.number) + 1
        if os.path.lexists("/tmp/.X11-unix/X%d" % number):
            self.skipTest("a server runs on :%d" % number)
        display = ":%d" % number
        status, err = start_failing(env=dict(self.env(self.authority), DISPLAY=display))
        socket_error = "/tmp/.X11-unix/X%d: No such file or directory" % number
        self.assertEqual((status, err), (1, display_no_server(display, socket_error, zorvel_e2e.PROGRAM) + "\n"))


class XServerGoneTest(OwnXServer):
    """The X server goes away under the running program: it ends with status 1
    and its one line, in place of Qt's and Xlib's, and, under the sanitizers, no
    finding (fontconfig's configuration, still in use at that moment, is
    suppressed with its reason in tests/lsan.supp). Without a session bus
    nothing but the program keeps a write to the gone server from ending it by
    SIGPIPE, with nothing said."""

    def lose_server(self, env=None):
        proc = self.start_with_cookie(env)
        self.end_server()
        _, err = proc.communicate(timeout=30)
        err = err.decode(errors="replace")
        self.assertNotIn("Sanitizer", err)
        # LeakSanitizer's table of the suppressions it used is no finding.
        said = re.sub(r"-+\nSuppressions used:\n.*?-+\n\n?", "", err, flags=re.S)
        self.assertEqual((proc.returncode, said), (1, display_lost(self.display) + "\n"))

    def test_program_ends_when_the_server_goes(self):
        self.lose_server()

    def test_program_without_a_session_bus_ends_when_the_server_goes(self):
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        env = {k: v for k, v in self.env(self.authority).items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
        env["XDG_RUNTIME_DIR"] = runtime
        self.lose_server(env)


class RuntimeFolderTest(TestCase):
    """With XDG_RUNTIME_DIR unset, empty or naming a folder that is not there
    (after su, over ssh without a login session), or naming something Qt does
    not take as a runtime folder (a file, a symbolic link, a folder open to
    others or of another user, a relative path), the program starts, makes no
    runtime folder (Qt would make /tmp/runtime-$USER or the missing one, and
    warn), leaves what is there as it is, and says so in one line."""

    def setUp(self):
        # TMPDIR, where Qt would make runtime-$USER, and beside it what
        # XDG_RUNTIME_DIR names.
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.fixtures = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.fixtures, True)

    def start_and_close(self, runtime, preexec_fn=None):
        env = dict(os.environ, TMPDIR=self.folder)
        if runtime is None:
            env.pop("XDG_RUNTIME_DIR", None)
        else:
            env["XDG_RUNTIME_DIR"] = runtime
        return run_and_close(self, env=env, preexec_fn=preexec_fn)

    def folder_of_mode(self, name, mode, owner=None):
        path = os.path.join(self.fixtures, name)
        os.mkdir(path)
        os.chmod(path, mode)
        if owner is not None:
            os.chown(path, owner, -1)
        return path

    def test_no_runtime_folder_is_made(self):
        missing = os.path.join(self.fixtures, "missing")
        # A path that cannot be followed: Qt fails to make it and makes its own.
        os.symlink("loop", os.path.join(self.fixtures, "loop"))
        looping = os.path.join(self.fixtures, "loop", "runtime")
        cases = (("unset", None, RUNTIME_UNSET), ("empty", "", RUNTIME_UNSET),
                 ("missing", missing, runtime_missing(missing)),
                 ("a path that loops", looping, runtime_unreachable(looping, os.strerror(errno.ELOOP))))
        for what, runtime, line in cases:
            with self.subTest(what):
                self.assertEqual(self.start_and_close(runtime), line + "\n")
                self.assertEqual(files_under(self.folder), [])
                self.assertFalse(os.path.lexists(missing))

    def test_relative_path_is_no_runtime_folder(self):
        # A folder fit for the purpose, but named relative to where the program
        # starts: Qt 6.8 takes the name as unset and makes its own.
        self.folder_of_mode("runtime", 0o700)
        err = self.start_and_close("runtime", preexec_fn=lambda: os.chdir(self.fixtures))
        self.assertEqual(err, runtime_relative("runtime") + "\n")
        self.assertEqual(files_under(self.folder), [])
        self.assertEqual(files_under(self.fixtures), ["runtime"])

    def test_wayland_display_in_an_unsuitable_folder_is_still_found(self):
        # A socket that takes connections and never answers stands in for the
        # compositor: the program knocks there, and then Qt connects to it.
        runtime = self.folder_of_mode("open", 0o777)
        display = socket.socket(socket.AF_UNIX)
        self.addCleanup(display.close)
        display.bind(os.path.join(runtime, "zorvel-wayland"))
        display.listen(4)
        display.setblocking(False)
        env = dict(os.environ, TMPDIR=self.folder, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="wayland",
                   WAYLAND_DISPLAY="zorvel-wayland")
        proc = subprocess.Popen([zorvel_e2e.PROGRAM], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        clients = []

        def connected_twice():
            if proc.poll() is not None:
                raise AssertionError("the program ended: %s" % proc.communicate()[1].decode(errors="replace"))
            try:
                clients.append(display.accept()[0])
                self.addCleanup(clients[-1].close)
            except BlockingIOError:
                pass
            return len(clients) >= 2
        wait_for(connected_twice, "Qt's connection to the Wayland display", timeout=60)
        self.assertEqual(os.stat(runtime).st_mode & 0o7777, 0o777)
        self.assertEqual(files_under(self.folder), [])

    def test_unsuitable_folder_is_left_as_it_is(self):
        def regular_file():
            path = os.path.join(self.fixtures, "file")
            open(path, "w").close()
            return path

        def link_to_a_good_folder():
            path = os.path.join(self.fixtures, "link")
            os.symlink(self.folder_of_mode("good", 0o700), path)
            return path

        def other_user():
            if os.geteuid() != 0:
                self.skipTest("only root can give a folder to another user")
            return self.folder_of_mode("nobody", 0o700, owner=65534)

        cases = [("a regular file", regular_file, "is a file, not a folder"),
                 ("a symbolic link to a folder", link_to_a_good_folder, "is a symbolic link, not a folder")]
        for mode in (0o777, 0o1777, 0o750, 0o701, 0o500, 0o600):
            cases.append(("mode %04o" % mode, lambda mode=mode: self.folder_of_mode("mode%o" % mode, mode),
                          "has mode %04o, where only its owner may use it (0700)" % (mode & 0o777)))
        cases.append(("another user's", other_user, "belongs to another user (UID 65534, not %d)" % os.geteuid()))
        for what, make, why in cases:
            with self.subTest(what):
                runtime = make()
                before = os.lstat(runtime)
                self.assertEqual(self.start_and_close(runtime), runtime_unsuitable(runtime, why) + "\n")
                self.assertEqual(files_under(self.folder), [])
                after = os.lstat(runtime)
                self.assertEqual((after.st_mode, after.st_uid), (before.st_mode, before.st_uid))
                if os.path.isdir(runtime):
                    self.assertEqual(os.listdir(runtime), [])


if __name__ == "__main__":
    main()
