"""What a screen reader is told as a field's caret and selection move: a
caret-moved event at every move, selecting moves (Shift+End, Shift+Home)
included; as a field takes the focus by Tab, the focus alone, its whole text
selected, and nothing more from the field it left."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oracle import NAMES  # noqa: E402
from zorvel_e2e import Listener, ProgramTest, key, main, selections, wait_for  # noqa: E402

DAY, MONTH = NAMES["edDay"], NAMES["edMonth"]

EVENTS = ("object:text-caret-moved", "object:text-selection-changed", "focus:")


class CaretTest(ProgramTest):
    def setUp(self):
        self.listener = Listener(*EVENTS)
        self.addCleanup(self.listener.close)
        super().setUp()

    def wait_events(self, expected, what):
        """Waits until the events from now on hold expected (type, field,
        detail1) in order, and returns them all."""
        def found():
            i = 0
            for e in self.listener.heard():
                if i < len(expected) and e == expected[i]:
                    i += 1
            return i == len(expected)
        wait_for(found, what, explain=lambda: "events %r, not %r" % (self.listener.events, expected))
        return list(self.listener.events)

    def test_every_caret_move_is_told(self):
        z = self.z
        z.wait_focus("edDay")
        wait_for(lambda: z.whole_selected("edDay"), "the day selected")
        # Each key moves the caret, with the selection it leaves.
        for keys, caret, selected in (("Home", 0, []), ("shift+End", 2, [(0, 2)]), ("shift+Home", 0, []),
                                      ("shift+Right", 1, [(0, 1)]), ("shift+Right", 2, [(0, 2)]),
                                      ("Home", 0, []), ("End", 2, []), ("shift+Home", 0, [(0, 2)])):
            with self.subTest(keys=keys):
                self.listener.forget()
                key(keys)
                wait_for(lambda: selections(z["edDay"]) == selected and
                         z["edDay"].queryText().caretOffset == caret, "%s to leave the caret at %d" % (keys, caret))
                self.wait_events([("object:text-caret-moved", DAY, caret)], "the caret event of %s" % keys)

    def test_tab_tells_the_focus_and_no_selection_of_its_own(self):
        z = self.z
        z.wait_focus("edDay")
        wait_for(lambda: z.whole_selected("edDay"), "the day selected")
        self.listener.forget()
        key("Tab")
        z.wait_focus("edMonth")
        wait_for(lambda: z.whole_selected("edMonth"), "the month selected")
        events = self.wait_events([("focus:", MONTH, 0)], "the focus event of the month")
        # Give anything else that would follow the time to arrive: a caret move
        # of the day field, in answer, is its own end marker.
        key("shift+Tab")
        z.wait_focus("edDay")
        events = self.wait_events([("focus:", MONTH, 0), ("focus:", DAY, 0)], "the focus back in the day")
        selection_events = [e for e in events if e[0] != "focus:"]
        self.assertEqual(selection_events, [], events)


if __name__ == "__main__":
    main()
