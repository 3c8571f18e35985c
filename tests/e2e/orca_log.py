"""Orca's debug log, read as Orca writes it: what Orca decided to speak, what
of it mouse review spoke, and the signs of Orca's own races, which lose a text
the program gave it whole.

Orca's log has a "SPEECH OUTPUT:" line for everything it decides to speak,
and a block for each event it handles, a key event as:

    vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '5' (14) vvvvv
    ...
    00:19:18.988754 - DEFAULT: Interrupting presentation
    ...
    ^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT: '5' (14) ^^^^^

Orca stops whatever it is saying as it handles a key press. Orca 48 reads the
keys from the X server on a connection of its own; on a busy machine it gets
to a key press after the program has opened the box that the key asked for.
Handling that press, it finds the box active, moves its focus there and
speaks the box, and then, still handling the same press, stops that speech.
Orca 43's click in flat review checks at once that the pointer has moved, and
on a busy machine takes its own click for failed ("Pointer didn't move") and
presses the object by its action as well.

Mouse review speaks what is under the pointer as Orca handles the pointer's
move (a "mouse:abs" event). Orca's click in flat review moves the pointer onto
the object it clicks; on a busy machine Orca gets to that move after the box
the click opened has come up under the pointer, and reads the box's text
there, before it announces the box as the box takes the focus.

Kept apart from the desktop so that it can be tested on a log alone
(test_orca_log.py).
"""

import re

# "hh:mm:ss.micro - SPEECH OUTPUT: 'text'" and the voice it is spoken in.
SPEECH_START = "SPEECH OUTPUT: '"
SPEECH_END = re.compile(r"(.*?)' ?(?:\[?\{.*\}\]?)?$", re.S)
# Orca indents the lines after the first of a text with line breaks.
CONTINUATION = " " * 18

KEY_PRESS_BLOCK = "vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT"
POINTER_BLOCK = "vvvvv PROCESS OBJECT EVENT mouse:abs"
BLOCK_END = "^^^^^ PROCESS"
INTERRUPTING = "DEFAULT: Interrupting presentation"
CLICK_MISSED = "EVENT SYNTHESIZER: Mouse event possible failure. Pointer didn't move"


class OrcaLog:
    """The log as far as it has been fed: its lines, each utterance with the
    line it starts on, and which utterances mouse review spoke."""

    def __init__(self):
        self.lines = []
        self.utterances = []
        self.by_mouse_review = []
        self._starts = []
        self._in_pointer_block = False
        self._pointer_at_open = False
        self._partial = b""
        self._open = None
        self._open_at = 0

    def feed(self, data):
        """Takes the next bytes of the log; a line is read once it is whole."""
        pieces = (self._partial + data).split(b"\n")
        self._partial = pieces.pop()
        for piece in pieces:
            line = piece.decode("utf-8", "replace")
            self.lines.append(line)
            if POINTER_BLOCK in line:
                self._in_pointer_block = True
            elif BLOCK_END in line:
                self._in_pointer_block = False
            # A text with line breaks goes on over several lines of the log.
            if self._open is not None:
                self._open += "\n" + line.removeprefix(CONTINUATION)
            else:
                start = line.find(SPEECH_START)
                if start < 0:
                    continue
                self._open = line[start + len(SPEECH_START):]
                self._open_at = len(self.lines) - 1
                self._pointer_at_open = self._in_pointer_block
            m = SPEECH_END.match(self._open)
            if m:
                self.utterances.append(m.group(1))
                self._starts.append(self._open_at)
                self.by_mouse_review.append(self._pointer_at_open)
                self._open = None

    def race(self, since, text):
        """The lines that show Orca's own race losing text, from line since on,
        or None. Either Orca spoke text whole and then, handling a key press,
        stopped its own speech, or Orca's own click missed and text was not
        spoken. A text that Orca never spoke, or spoke and then stopped for
        anything but a key press, is no race of Orca's."""
        spoken_at = [start for utterance, start in zip(self.utterances, self._starts)
                     if start >= since and utterance == text]
        for start in spoken_at:
            block = None
            for i in range(start + 1, len(self.lines)):
                line = self.lines[i]
                if KEY_PRESS_BLOCK in line:
                    block = i
                elif BLOCK_END in line:
                    block = None
                elif INTERRUPTING in line and block is not None:
                    return [self.lines[start].strip(), self.lines[block].strip(), line.strip()]
        if spoken_at:
            return None
        missed = [line.strip() for line in self.lines[since:] if CLICK_MISSED in line]
        return missed[:1] or None
