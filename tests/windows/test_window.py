"""The main window under Wine: where it opens and what has the focus, the
Enter walk from field to field and on to Run, Alt+F4, the command line's
answer through a pipe, and a start that leaves Direct3D alone."""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_wine import BUTTON, WineTest, Zorvel, key, main, oracle, park_mouse, wine  # noqa: E402
import zorvel_wine  # noqa: E402


class StartTest(WineTest):
    def test_titled_and_centred_with_its_frame(self):
        window = self.z.window()
        self.assertEqual(window["title"], oracle.WINDOW_TITLE)
        self.assertCentred(window, "the main window")

    def test_day_focused_with_its_text_selected(self):
        # A 5 typed at once replaces the day's "10": Run then counts 5.12.1978.
        self.assertEqual(self.z.arrival(), "")
        self.assertDaySelected()


class EnterTest(WineTest):
    def test_enter_walks_to_run_and_runs(self):
        z = self.z
        for field in ("edDay", "edMonth", "edYear", "bnRun"):
            with self.subTest(focus=field):
                z.wait_focus(field)
                self.assertEqual(z.arrival(), "", "a Run before the Enter on Run")
                key("Return")
        z.wait_arrival(oracle.INITIAL_DATE)
        z.wait_focus("bnRun")


class CloseTest(WineTest):
    def test_alt_f4_ends_with_status_0(self):
        key("alt+F4")
        self.assertEqual(self.z.wait_exit(), 0)


class CommandLineTest(WineTest):
    def setUp(self):
        pass  # no window: the program answers and ends

    def test_help_and_version_through_a_pipe(self):
        version = "Zorvel " + os.environ["ZORVEL_VERSION"]
        for option, first in (("--version", version), ("--help", "Usage: ")):
            with self.subTest(option=option):
                status, out, err = wine(zorvel_wine.PROGRAM, option)
                self.assertEqual(status, 0, err)
                self.assertTrue(out.splitlines()[0].startswith(first), out)
                if option == "--help":
                    for named in ("--help", "--version"):
                        self.assertRegex(out, r"(?m)^ *%s " % named)
                else:
                    self.assertEqual(out.splitlines(), [version])


class CyrillicNameTest(WineTest):
    """A copy with a Cyrillic name in a Cyrillic folder, as in a user's own
    folder (C:\\Users\\Иван Петров): the command line's answers name it as the
    user sees it, in UTF-8 through a pipe, whatever Windows' ANSI code page."""

    NAME = "Программа.exe"

    def setUp(self):
        folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Иван Петров")
        os.makedirs(folder, exist_ok=True)
        self.addCleanup(shutil.rmtree, folder, True)
        self.copy = os.path.join(folder, self.NAME)
        shutil.copy(zorvel_wine.PROGRAM, self.copy)

    def test_help_names_the_program(self):
        status, out, err = wine(self.copy, "--help")
        self.assertEqual(status, 0, err)
        first = out.splitlines()[0]
        self.assertTrue(first.startswith("Usage: ") and first.endswith(self.NAME), first)

    def test_the_ignored_line_names_the_program(self):
        with tempfile.TemporaryFile() as err:
            z = Zorvel(self.copy, args=("-x",), stderr=err)
            key("alt+F4")
            self.assertEqual(z.wait_exit(), 0)
            err.seek(0)
            line = err.read().decode("utf-8", "replace").splitlines()[0]
        self.assertTrue(line.startswith(self.NAME + ": the program takes no command line"), line)
        self.assertTrue(line.endswith(self.NAME + " --help"), line)


class AutomationTest(WineTest):
    """What a UI Automation client reads (Narrator reads the help text): each
    control's hint as its help text and its description, and an automation id
    of each cell's own."""

    def test_hints_are_help_texts(self):
        for name in oracle.FIELDS + oracle.BUTTONS:
            with self.subTest(control=name):
                element = self.z.element(name)
                self.assertTrue(element["description"].startswith(oracle.HINTS[name]), element)
                self.assertEqual(element["help"], element["description"])

    def test_cells_have_ids_of_their_own(self):
        key(oracle.RUN_KEY)
        self.z.wait_arrival(oracle.INITIAL_DATE)
        cells = [e for e in self.z.elements() if e["type"] == BUTTON and e["name"].startswith(oracle.IMAGE_NAME)]
        self.assertEqual(len(cells), 9, cells)
        self.assertEqual(len({cell["id"] for cell in cells}), 9, [cell["id"] for cell in cells])



class GraphicsTest(unittest.TestCase):
    """The window is drawn with GDI alone and comes up without asking Direct3D
    anything: Qt asks it for the graphics adapter of OpenGL windows as it makes
    its first window, which under Wine sets up OpenGL to answer, a seventh of a
    second of every start. Read from Wine's log of the calls into Direct3D and
    DXGI; its log of the libraries loaded shows that the log works, and that
    Direct3D 9, which Qt links, is there but never asked."""

    def test_the_window_comes_up_without_direct3d(self):
        park_mouse()
        with tempfile.TemporaryFile() as log:
            z = Zorvel(stderr=log, env={"WINEDEBUG": "+loaddll,+d3d9,+d3d11,+dxgi"})
            self.addCleanup(z.end)
            key(oracle.RUN_KEY)
            z.wait_arrival(oracle.INITIAL_DATE)
            log.seek(0)
            lines = log.read().decode("utf-8", "replace").splitlines()
        self.assertTrue([line for line in lines if ":loaddll:" in line and "d3d9.dll" in line.lower()])
        calls = [line for line in lines if ":d3d9:" in line or ":d3d11:" in line or ":dxgi:" in line]
        self.assertEqual(calls, [])

if __name__ == "__main__":
    main()
