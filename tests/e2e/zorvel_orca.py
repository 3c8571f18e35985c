"""Orca, the GNOME screen reader, listening to the real program on the virtual
desktop of scripts/with-desktop.sh.

Speech goes from Orca to a speech-dispatcher of the run's own, whose only
synthesizer is a generic module that appends each text it is given to a file.
Orca's debug log has a "SPEECH OUTPUT:" line for everything Orca decides to
speak; the tests read those lines, and the recorder's file shows that the texts
reach the synthesizer.

Every run is independent of any other on the machine: Orca, speech-dispatcher
and their settings get a home, runtime and configuration folders of their own,
and Orca runs in a process-id namespace of its own. Orca refuses to start while
another Orca of the same user runs (it asks pgrep for processes named orca), so
without that namespace two tests could never listen at the same time. Orca is
ended by its process id with SIGKILL: SIGTERM does not end it, and its own
--replace would end every Orca of the user.

Orca speaks in English here (C.UTF-8): its role names and messages ("text",
"push button", "notification") are then Orca's own defaults, and only the
program's texts are Russian.

Where Orca's releases differ (Debian 12 has Orca 43, Debian 13 Orca 48), the
harness goes by what it sees this Orca do, never by its version number.
Where Orca cannot be started here at all, the test is skipped, not failed.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from orca_log import OrcaLog
from zorvel_e2e import Timeout, child_pids, skip_all, wait_for

ORCA_START = 30.0  # Orca takes a few seconds to load, more on a busy machine
SPEECH_TIMEOUT = 15.0

# Orca has set up its listeners and runs its event loop once its log has one
# of these lines (the first is Orca 43's, the second Orca 48's).
READY_LINES = ("ORCA: Starting ATSPI registry.", "ORCA: Starting Atspi main event loop")

# -- what Orca says of things, in English ----------------------------------------
# Where Orca 43 (Debian 12) and Orca 48 (Debian 13) differ, a pattern takes both.

NOTIFICATION = "notification"
# Orca may say this on its way when a test presses a key of the keypad.
NUM_LOCK = "num lock on"


def field(name):
    """A text field that takes the focus: its name and role."""
    return "%s text." % name


def selected(text):
    """A field's whole text, selected as the field takes the focus."""
    return "%s selected." % text


def sentence(text):
    """A description (a hint), spoken after the name and role."""
    return text + "."


def button(name):
    """A button: "<name> push button." (Orca 43) or "<name> button." (Orca 48)."""
    return re.compile(re.escape(name) + r" (push )?button\.")


def window(title):
    """The window: "<title> frame." (Orca 43); "<title> frame" when it first
    appears and "<title>" when it comes back after a box (Orca 48)."""
    return re.compile(re.escape(title) + r"( frame\.?)?")


def alert(title):
    """A message box that appears."""
    return "alert %s." % title


def notification(text):
    """A notification that comes into view is spoken with its role before its
    text, in one utterance (Orca 43) or two (Orca 48); an announcement
    (object:announcement, from Qt 6.8 on) as its text alone."""
    return re.compile(r"(?:%s )?%s\.?" % (NOTIFICATION, re.escape(text)))


def containing(text):
    """Any utterance with text in it."""
    return re.compile(".*" + re.escape(text) + ".*")


def _namespace_works():
    try:
        return subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "true"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def _check_tools():
    for tool, package in (("orca", "orca"), ("speech-dispatcher", "speech-dispatcher"), ("gsettings", "libglib2.0-bin"),
                          ("pgrep", "procps"), ("unshare", "util-linux")):
        if shutil.which(tool) is None:
            skip_all("no screen reader test: %s is missing (package %s); install it with scripts/deps.sh test"
                     % (tool, package))
    if not _namespace_works():
        skip_all("no screen reader test: unshare cannot give Orca a process namespace of its own here, and Orca "
                 "refuses to run beside another Orca of this user")


_check_tools()


class ScreenReader:
    """One Orca with its speech-dispatcher; start() before the program starts."""

    # The desktop's language Orca and speech-dispatcher run in, where a test
    # sets one (LANG and LC_ALL); C.UTF-8 otherwise.
    lang = None

    def __init__(self, settings=()):
        """settings: further lines for Orca's customizations, such as
        "settings.enableMouseReview = True"."""
        self.settings = list(settings)
        self.dir = tempfile.mkdtemp(prefix="zorvel-orca.")
        self.home = os.path.join(self.dir, "home")
        self.prefs = os.path.join(self.dir, "orca")
        self.speechd_dir = os.path.join(self.dir, "speechd")
        self.runtime = os.path.join(self.dir, "runtime")
        self.log = os.path.join(self.dir, "orca-debug.log")
        self.recorded = os.path.join(self.dir, "recorded.txt")
        self.speechd = None
        self.orca = None
        self.orca_pid = None
        self._read_at = 0
        self._log = OrcaLog()

    # -- setting up --------------------------------------------------------------

    def _environment(self):
        env = dict(os.environ)
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "LANGUAGE": "",
            "LC_ALL": "C.UTF-8",
            "PYTHONDONTWRITEBYTECODE": "1",
        })
        env.pop("SPEECHD_ADDRESS", None)
        if self.lang:
            env.update({"LANG": self.lang, "LC_ALL": self.lang})
        return env

    def _write_files(self):
        for d in (self.home, self.prefs, os.path.join(self.speechd_dir, "modules")):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        # No sound card: speech-dispatcher gives up without an audio device.
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        with open(os.path.join(self.speechd_dir, "speechd.conf"), "w") as f:
            f.write('AddModule "recorder" "sd_generic" "recorder.conf"\n'
                    'DefaultModule recorder\n'
                    'AudioOutputMethod "alsa"\n'
                    'LogLevel 1\n')
        with open(os.path.join(self.speechd_dir, "modules", "recorder.conf"), "w") as f:
            # Each text, and in a file of its own each text with the
            # language it came in: "ru\037text\n\036" (the module puts each
            # of its words into the command once).
            f.write("GenericExecuteSynth \"printf '%%s\\\\n' \\'$DATA\\' | tee -a %s | "
                    "{ printf '%%s\\\\037' \\'$LANGUAGE\\'; cat; printf '\\\\036'; } >> %s\"\n"
                    'GenericDefaultCharset "utf-8"\n'
                    # speech-dispatcher 0.12 asks for the language "c" in
                    # the C locale, and without a charset of its own the
                    # module turns Cyrillic into "?".
                    'GenericLanguage "c" "en" "utf-8"\n'
                    'GenericLanguage "en" "en" "utf-8"\n'
                    'GenericLanguage "ru" "ru" "utf-8"\n'
                    'AddVoice "en" "MALE1" "en"\n'
                    'AddVoice "ru" "MALE1" "ru"\n' % (self.recorded, self.spoken_languages_file))
        with open(os.path.join(self.prefs, "orca-customizations.py"), "w") as f:
            f.write("# Written by the screen reader test.\n"
                    "from orca import debug, settings\n"
                    "debug.debugFile.reconfigure(line_buffering=True)\n"
                    "# Keys typed are not echoed: what is spoken is what the program says.\n"
                    "settings.enableKeyEcho = False\n"
                    "settings.enableEchoByCharacter = False\n"
                    "settings.enableEchoByWord = False\n"
                    + "".join(line + "\n" for line in self.settings))
        open(self.recorded, "w").close()

    def start(self):
        self._write_files()
        env = self._environment()
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true"],
                       env=env, capture_output=True, timeout=20)
        self.speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", self.speechd_dir],
                                        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.dir, "speechd.err"), "w"))
        socket = os.path.join(self.runtime, "speech-dispatcher", "speechd.sock")
        wait_for(lambda: os.path.exists(socket) or self._cannot_start(self.speechd, "speech-dispatcher"),
                 "speech-dispatcher's socket", ORCA_START)
        self.orca = subprocess.Popen(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
                                      "orca", "-u", self.prefs, "--debug-file=%s" % self.log],
                                     env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.dir, "orca.err"), "w"))
        self.orca_pid = wait_for(
            lambda: (child_pids(self.orca.pid) or [None])[0] or self._cannot_start(self.orca, "orca"),
            "Orca's process", ORCA_START)
        # An Orca that has started and then never gets ready is a fault, not a skip.
        wait_for(lambda: self._log_has(READY_LINES) or self._died(self.orca, "orca"),
                 "Orca to be ready", ORCA_START)

    def _cannot_start(self, proc, name):
        """Skips the test when proc has ended before it could serve."""
        if proc.poll() is not None:
            raise unittest.SkipTest("no screen reader test: %s cannot start here (status %s): %s"
                                    % (name, proc.returncode, self.diagnostics()))
        return None

    def _died(self, proc, name):
        if proc.poll() is not None:
            raise AssertionError("%s ended with status %s: %s" % (name, proc.returncode, self.diagnostics()))
        return None

    def _log_has(self, texts):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                log = f.read()
        except OSError:
            return False
        return any(text in log for text in texts)

    def diagnostics(self):
        parts = []
        for name in ("orca.err", "speechd.err"):
            try:
                with open(os.path.join(self.dir, name), encoding="utf-8", errors="replace") as f:
                    text = f.read().strip()
            except OSError:
                continue
            if text:
                parts.append("%s: %s" % (name, text[-2000:]))
        return "; ".join(parts) or "(nothing on stderr)"

    def stop(self):
        if self.orca_pid:
            try:
                os.kill(self.orca_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for proc in (self.orca, self.speechd):
            if proc is None:
                continue
            if proc.poll() is None:
                proc.kill()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if os.environ.get("ZORVEL_KEEP_ORCA_LOG"):
            print("zorvel orca: kept %s" % self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    # -- what Orca says ----------------------------------------------------------

    def _read(self):
        try:
            with open(self.log, "rb") as f:
                f.seek(self._read_at)
                data = f.read()
        except OSError:
            return
        self._read_at += len(data)
        self._log.feed(data)

    def spoken(self, since=0, mouse_review=True):
        """What Orca has spoken, one utterance an item, from mark since on;
        without what mouse review read under the pointer unless mouse_review."""
        self._read()
        return [utterance for utterance, pointed in
                zip(self._log.utterances[since:], self._log.by_mouse_review[since:])
                if mouse_review or not pointed]

    def mark(self):
        """A mark for spoken(): everything spoken from now on comes after it."""
        self._read()
        return len(self._log.utterances)

    def wait_spoken(self, expected, since, timeout=SPEECH_TIMEOUT):
        """Waits until the utterances from since on contain expected in order
        (each an exact text, or a compiled pattern to match whole), and returns
        all that was spoken since."""
        def found():
            said = self.spoken(since)
            i = 0
            for utterance in said:
                if i < len(expected) and matches(expected[i], utterance):
                    i += 1
            return i == len(expected)
        try:
            wait_for(found, "Orca to say %r" % (expected,), timeout, interval=0.05)
            return self.spoken(since)
        except Timeout:
            raise AssertionError("Orca said %r, not %r in that order" % (self.spoken(since), expected)) from None

    def settle(self, quiet=1.5, timeout=SPEECH_TIMEOUT):
        """Waits until Orca has said nothing new for quiet seconds."""
        deadline = time.monotonic() + timeout
        count = self.mark()
        still_since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = self.mark()
            if now != count:
                count, still_since = now, time.monotonic()
            elif time.monotonic() - still_since >= quiet:
                return
        raise AssertionError("Orca never falls silent: %r" % self.spoken(max(0, count - 10)))

    def log_mark(self):
        """A mark for race(): the log from now on comes after it."""
        self._read()
        return len(self._log.lines)

    def race(self, since, text):
        """Orca's own race that lost text, from log mark since on, as the log's
        lines that show it; None where there is none (orca_log.OrcaLog)."""
        self._read()
        return self._log.race(since, text)

    def recorded_texts(self):
        """What the synthesizer was given, one text a line."""
        with open(self.recorded, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f if line.strip()]

    @property
    def spoken_languages_file(self):
        return os.path.join(self.dir, "languages.txt")

    def spoken_languages(self):
        """Each text the synthesizer was given, with the language it was given
        in (as speech-dispatcher's module names it: "en", "ru"), as
        (language, text) pairs."""
        try:
            with open(self.spoken_languages_file, encoding="utf-8", errors="replace") as f:
                records = f.read().split("\x1e")
        except OSError:
            return []
        # A text cut short (speech-dispatcher ends the module's command when
        # Orca interrupts) leaves a record without its end: the next one's
        # language and text are its last two fields.
        return [(fields[-2].rsplit("\n", 1)[-1], fields[-1].removesuffix("\n"))
                for fields in (r.split("\x1f") for r in records) if len(fields) > 1]


def matches(expected, utterance):
    if isinstance(expected, str):
        return utterance == expected
    return expected.fullmatch(utterance) is not None
