"""The main window under Wine: where it opens and what has the focus, the
Enter walk from field to field and on to Run, Alt+F4, and the command line's
answer through a pipe."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvel_wine import WineTest, key, main, oracle, wine  # noqa: E402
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


if __name__ == "__main__":
    main()
