"""The setup wizard as a person goes through it under Wine: in Russian on a
Russian system, in English on another; its pages (welcome, the folder, the
install, the end), each moved on with Enter; the last page's boxes, of which
the desktop shortcut is unticked here; and Finish starting Zorvel from where
it went. Removed again silently after each run."""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_wine import click_at, key, main, oracle, skip_all, wait_for, wininfo  # noqa: E402

SETUP = os.environ.get("ZORVEL_SETUP", "")
PROGRAM_FOLDER = r"C:\Program Files\Zorvel"
LOCALE_SOURCES = "/usr/share/i18n/locales"

# What each page shows, in each language: a text of the page and the button
# that Enter presses there.
PAGES = {
    "ru_RU.UTF-8": (("Вас приветствует мастер установки Zorvel", "&Далее >"),
                    (PROGRAM_FOLDER, "&Установить"),
                    ("Завершение работы мастера установки Zorvel", "&Готово")),
    "C.UTF-8": (("Welcome to Zorvel Setup", "&Next >"),
                (PROGRAM_FOLDER, "&Install"),
                ("Completing Zorvel Setup", "&Finish")),
}
BOXES = {"ru_RU.UTF-8": ("&Запустить Zorvel", "Создать ярлык на рабочем столе"),
         "C.UTF-8": ("&Run Zorvel", "Create a shortcut on the desktop")}


def make_locale():
    """Russian, made for this run alone (LOCPATH), so that nothing is
    generated system-wide."""
    if not (os.path.isdir(LOCALE_SOURCES) and shutil.which("localedef")):
        skip_all("no wizard test: the locale sources are missing (package locales)")
    path = tempfile.mkdtemp(prefix="zorvel-locales.")
    atexit.register(shutil.rmtree, path, True)
    subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(path, "ru_RU.UTF-8")],
                   check=True, capture_output=True, timeout=60)
    os.environ["LOCPATH"] = path


def drive_c(*parts):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


def shortcuts_in(where):
    """The shortcuts in a Start menu's programs or on a desktop, any user's."""
    return [name for root, _, files in os.walk(drive_c()) if root.replace("\\", "/").endswith(where)
            for name in files if name.endswith(".lnk")]


class WizardTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(SETUP):
            self.fail("no setup at %r" % SETUP)

    def wizard(self, what):
        """The wizard's window in the foreground, and its visible parts."""
        def up():
            info = wininfo("windows") or {"windows": []}
            window = next((w for w in info["windows"] if w["exe"].lower() == os.path.basename(SETUP).lower()
                           and w["hwnd"] == info["foreground"]), None)
            if not window:
                return None
            parts = (wininfo("texts", window["hwnd"]) or {"children": []})["children"]
            return (window, parts) if what(parts) else None
        def shows():
            info = wininfo("windows") or {"windows": []}
            return "the desktop shows %r" % [(w["title"], w["class"], w.get("buttons")) for w in info["windows"]]
        return wait_for(up, "the wizard showing %s" % what.__doc__, timeout=120, explain=shows)

    def go_through(self, lang):
        env = dict(os.environ, LANG=lang, LC_ALL=lang)
        proc = subprocess.Popen(["wine", SETUP], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        for text, button in PAGES[lang]:
            with self.subTest(lang=lang, page=text):
                def shown(parts, text=text, button=button):
                    """a page"""
                    texts = [p["text"] for p in parts]
                    return any(text in t for t in texts) and button in texts
                window, parts = self.wizard(shown)
            if button == PAGES[lang][-1][1]:
                run, desktop = (next(p for p in parts if p["text"] == label) for label in BOXES[lang])
                self.assertTrue(run["checked"] and desktop["checked"], (run, desktop))
                # Unticked by a click on it, as a person would.
                left, top, right, bottom = desktop["rect"]
                click_at((left + right) // 2, (top + bottom) // 2)

                def unticked(parts, label=desktop["text"]):
                    """the desktop shortcut unticked"""
                    return any(p["text"] == label and not p["checked"] for p in parts)
                self.wizard(unticked)
            key("Return")
        self.assertEqual(proc.wait(120), 0)

        # Zorvel, started by Finish, from where it was installed.
        def started():
            info = wininfo("windows") or {"windows": []}
            return next((w for w in info["windows"] if w["title"] == oracle.WINDOW_TITLE), None)
        window = wait_for(started, "Zorvel started by Finish", timeout=120)
        self.assertEqual(window["exe"].lower(), "zorvel.exe")
        self.assertTrue(os.path.exists(drive_c("Program Files", "Zorvel", "Zorvel.exe")))
        self.assertIn("Zorvel.lnk", shortcuts_in("Start Menu/Programs"), "no shortcut in the Start menu")
        self.assertEqual(shortcuts_in("Desktop"), [], "a desktop shortcut, unticked")
        wait_for(lambda: (wininfo("windows") or {}).get("foreground") == window["hwnd"], "Zorvel in the foreground")
        key("alt+F4")
        wait_for(lambda: not any(w["title"] == oracle.WINDOW_TITLE for w in (wininfo("windows") or {"windows": []})
                                 ["windows"]), "Zorvel to end")

        subprocess.run(["wine", PROGRAM_FOLDER + r"\uninstall.exe", "/S"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
        wait_for(lambda: not os.path.exists(drive_c("Program Files", "Zorvel")), "the removal", timeout=120)

    def test_in_russian(self):
        make_locale()
        self.go_through("ru_RU.UTF-8")

    def test_in_english(self):
        self.go_through("C.UTF-8")


if __name__ == "__main__":
    main()
