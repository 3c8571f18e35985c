"""The interface is Russian whatever the desktop's language: under
LANG=C.UTF-8, en_US.UTF-8 and ru_RU.UTF-8 the program tells screen readers
so, as AT-SPI carries it: the application's locale (Application.GetLocale),
each accessible's (the property Accessible.Locale) and the language of the
fields' texts (the text attribute "language"). Orca, running in the same
language as the program, reads the fields' language, and what the
synthesizer is given is recorded with the language it is given in.

Orca 43 and 48 choose the voice's language from their own settings or their
own locale, never from what an application says (Orca 48's
speech_generator.voice() logs the language it is asked for and leaves the
voice as it is), so that language is printed here, not checked; a Russian
voice set in Orca's preferences is heard under any language."""

import atexit
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gi.repository import Gio, GLib  # noqa: E402

from oracle import TestCase, IMAGE_NAME, INITIAL_ARRIVAL, INITIAL_DATE, LABEL_OF, RUN_KEY  # noqa: E402
from zorvel_e2e import Atspi, Zorvel, child_named, key, main, park_mouse, skip_all  # noqa: E402
from zorvel_orca import ScreenReader, containing  # noqa: E402

LANGS = ("C.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8")
LOCALE_SOURCES = "/usr/share/i18n/locales"
LOCALE = "ru_RU"
LANGUAGE = "ru-RU"
# What Orca logs for a text it has been told the language of.
ORCA_TOLD = "voice requested with language='ru'"


def application_locale(pid):
    """Application.GetLocale of the program's connection to the accessibility
    bus; pyatspi has no call for it."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)

    def call(name, path, interface, method, args, reply):
        return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    answers = []
    for name in call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None,
                     "(as)"):
        try:
            if name.startswith(":") and call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                             "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                                             "(u)") == pid:
                answers.append(call(name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                                    "GetLocale", GLib.Variant("(u)", (0,)), "(s)"))
        except GLib.Error:
            continue
    bus.close_sync(None)
    return answers


def make_locales():
    """The desktops' locales, made for this run alone (LOCPATH) from the
    system's locale sources, so that nothing is generated system-wide."""
    if not (os.path.isdir(LOCALE_SOURCES) and shutil.which("localedef")):
        skip_all("no language test: the locale sources are missing (package locales)")
    path = tempfile.mkdtemp(prefix="zorvel-locales.")
    atexit.register(shutil.rmtree, path, True)
    for lang in LANGS[1:]:
        name, charset = lang.split(".")
        subprocess.run(["localedef", "-i", name, "-f", charset, os.path.join(path, lang)],
                       check=True, capture_output=True, timeout=60)
    os.environ["LOCPATH"] = path


class LanguageTest(TestCase):
    @classmethod
    def setUpClass(cls):
        make_locales()

    def setUp(self):
        park_mouse()

    def test_russian_whatever_the_desktops_language(self):
        for lang in LANGS:
            with self.subTest(LANG=lang):
                self.check(lang)

    def test_a_russian_voice_set_in_orca_is_heard(self):
        """What the README advises on a desktop in another language: Orca's
        voice set to Russian in its preferences speaks the window in it."""
        sr = ScreenReader(settings=(
            "from orca import acss",
            "settings.voices[settings.DEFAULT_VOICE] = acss.ACSS("
            "{acss.ACSS.FAMILY: {'name': 'MALE1', 'lang': 'ru', 'dialect': ''}})"))
        self.addCleanup(sr.stop)
        sr.start()
        mark = sr.mark()
        z = Zorvel()
        self.addCleanup(z.stop)
        sr.wait_spoken([containing(INITIAL_DATE[0])], mark)
        mark = sr.mark()
        key(RUN_KEY)
        sr.wait_spoken([containing(INITIAL_ARRIVAL)], mark)
        sr.settle(0.5)
        arrival = [language for language, text in sr.spoken_languages() if INITIAL_ARRIVAL in text]
        self.assertEqual(arrival, ["ru"], sr.spoken_languages())

    def check(self, lang):
        with contextlib.ExitStack() as running:
            sr = ScreenReader()
            sr.lang = lang
            running.callback(sr.stop)
            sr.start()
            mark = sr.mark()
            z = Zorvel(env=dict(os.environ, LANG=lang, LC_ALL=lang, LANGUAGE=""))
            running.callback(z.stop)
            self.listen(lang, sr, z, mark)

    def listen(self, lang, sr, z, mark):

        # What AT-SPI carries.
        self.assertEqual(application_locale(z.proc.pid), [LOCALE])
        window = z.app[0]
        image = child_named(window, IMAGE_NAME)
        for acc in (z.app, window, z["edDay"], z[LABEL_OF["edDay"]], z["bnRun"], image, image[4]):
            self.assertEqual(Atspi.Accessible.get_object_locale(acc), LOCALE, acc.name)
        for field, text in zip(("edDay", "edMonth", "edYear"), INITIAL_DATE):
            attributes, start, end = z[field].queryText().getAttributeRun(0, False)
            self.assertIn("language:" + LANGUAGE, attributes, field)
            self.assertEqual((start, end), (0, len(text)))

        # What Orca hears: the day field's text as the window opens, a Run.
        sr.wait_spoken([containing(INITIAL_DATE[0])], mark)
        mark = sr.mark()
        key(RUN_KEY)
        sr.wait_spoken([containing(INITIAL_ARRIVAL)], mark)
        sr.settle(0.5)
        with open(sr.log, encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertIn(ORCA_TOLD, log)
        program = [(language, text) for language, text in sr.spoken_languages()
                   if any("а" <= c.lower() <= "я" for c in text)]
        self.assertTrue(any(INITIAL_ARRIVAL in text for _, text in program), program)
        print("zorvel e2e: LANG=%s: Orca was told %r; the synthesizer got the program's texts in %s: %r"
              % (lang, LANGUAGE, sorted({language for language, _ in program}), program), file=sys.stderr)


if __name__ == "__main__":
    main()
