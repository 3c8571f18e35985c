"""What the program must show a user, each fact once and named by what it is
for: the texts of its window, boxes and error lines, its keys, the colours and
places of its square, and the results of the dates the tests type.

The end-to-end tests take every expected text, colour and place from here. The
facts themselves stand in tests/oracle.json, which the Qt Test suites read as
well; they are written down, never read from the program, so that a change a
user would see fails the tests until it is made there too, in one place. A
text or a colour from that file names it when a failing assertion shows it
("count #008000 [tests/oracle.json: colours]")."""

import json
import os
import re
import unittest

ORACLE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "oracle.json")
SOURCE = "tests/oracle.json"

with open(ORACLE_FILE, encoding="utf-8") as _file:
    _DATA = json.load(_file)


class Text(str):
    """A text of the oracle, equal to the plain string, that a failing
    assertion shows with the place in tests/oracle.json it comes from."""

    def __new__(cls, text, key):
        self = super().__new__(cls, text)
        self.key = key
        return self

    def __repr__(self):
        return "%s [%s: %s]" % (str.__repr__(self), SOURCE, self.key)

    # A line with its "\n", a message with what follows it: still the oracle's.
    def __add__(self, other):
        return Text(str.__add__(self, other), _keys(self, other))

    def __radd__(self, other):
        return Text(str.__add__(other, self), _keys(other, self))


def _keys(*texts):
    """The keys of the oracle's texts among these, in order, each once."""
    keys = []
    for text in texts:
        for key in getattr(text, "key", "").split(", "):
            if key and key not in keys:
                keys.append(key)
    return ", ".join(keys)


class TestCase(unittest.TestCase):
    """A test case whose assertEqual, for a text of the oracle's, names its
    entries in tests/oracle.json after the usual diff of the two texts."""

    def assertEqual(self, first, second, msg=None):
        keys = _keys(first, second)
        if keys and isinstance(first, str) and isinstance(second, str):
            first, second = str(first), str(second)
            msg = msg or "expected values in %s: %s" % (SOURCE, keys)
        super().assertEqual(first, second, msg)


def _fill(template, **words):
    """A template's words in braces filled in."""
    for word, value in words.items():
        template = template.replace("{%s}" % word, str(value))
    return template


def _text(section_, key_, **words):
    return Text(_fill(_DATA[section_][key_], **words), "%s.%s" % (section_, key_))


# -- the window ----------------------------------------------------------------

_WINDOW = _DATA["window"]
WINDOW_TITLE = _text("window", "title")
# The message boxes' caption, from the program file's name.
APP_TITLE = _text("window", "app_title")
GROUP_TITLE = _text("window", "group_title")
# The main window's client area in its own pixels.
WINDOW_SIZE = tuple(_WINDOW["size"])
# lbPrihod has no fixed name (it shows the arrival sentence); it is the label
# whose top-left corner stands here in the group box.
PRIHOD_PLACE = tuple(_WINDOW["prihod_place"])

# Accessible names by object name: a field's is its label's text, a button's
# its caption without the "&".
NAMES = {name: Text(text, "window.names") for name, text in _WINDOW["names"].items()}
FIELDS = ("edDay", "edMonth", "edYear")
BUTTONS = ("bnRun", "bnAbout", "bbClose")
LABELS = ("Label1", "Label2", "Label3")
TAB_ORDER = tuple(_WINDOW["tab_order"])
# The fields' labels, by field.
LABEL_OF = dict(zip(FIELDS, LABELS))
HINTS = {name: Text(text, "window.hints") for name, text in _WINDOW["hints"].items()}
INITIAL_DATE = tuple(_WINDOW["initial_date"])

# Keys, as xdotool names them: the buttons' access keys (Alt+П, Alt+О, Alt+З),
# the letter of Close alone (it presses Close while a button has the focus),
# and Ctrl with a digit for the reading of a cell.
RUN_KEY = "alt+Cyrillic_pe"
ABOUT_KEY = "alt+Cyrillic_o"
CLOSE_KEY = "alt+Cyrillic_ze"
CLOSE_LETTER = "Cyrillic_ZE"


def cell_key(cell):
    return "ctrl+%d" % cell


# -- the square ----------------------------------------------------------------

IMAGE_NAME = _text("square", "image_name")
IMAGE_HINT = _text("square", "image_hint")
# The picture's description ends with the keys that read its cells.
CELL_KEYS = _text("square", "cell_keys")
EMPTY_SQUARE = Text(_DATA["square"]["empty"] + ". " + CELL_KEYS, "square.empty, square.cell_keys")


class Colour(tuple):
    """An (r, g, b) colour, equal to the plain tuple, that a failing assertion
    shows by its role and as #rrggbb ("count #008000"), and one of the
    oracle's with the file it comes from."""

    source = None

    def __repr__(self):
        rgb = "#%02x%02x%02x" % self[:3]
        role = ROLES.get(tuple(self))
        shown = "%s %s" % (role, rgb) if role else rgb
        return "%s [%s: colours]" % (shown, SOURCE) if self.source else shown


def named(rgb):
    """A pixel's (r, g, b) as a Colour."""
    return Colour(rgb[:3])


def _colour(role):
    colour = Colour(bytes.fromhex(_DATA["colours"][role][1:]))
    colour.source = SOURCE
    return colour


# The colours of the picture (RGB), by what they paint.
BACKGROUND = _colour("background")
GRID = _colour("grid line")
NUMBER = _colour("cell number")  # a cell's number, 8 points
COUNT = _colour("count")  # a cell's count after a Run, 35 points
ROLES = {tuple(bytes.fromhex(rgb[1:])): role for role, rgb in _DATA["colours"].items()}
_GEOMETRY = _DATA["geometry"]
# The least height in pixels of a count's digit at 96 dpi.
COUNT_HEIGHT = _GEOMETRY["count_height"]

# In the picture's own pixels: three by three cells, each from its grid line
# up to the next one; the lines are one pixel wide, and the last ones are the
# picture's last column and row.
IMAGE_SIZE = tuple(_GEOMETRY["picture"])
CELL_SIZE = (IMAGE_SIZE[0] // 3, IMAGE_SIZE[1] // 3)
GRID_X = tuple(CELL_SIZE[0] * i for i in range(4))
GRID_Y = tuple(CELL_SIZE[1] * i for i in range(4))
CELLS = range(1, 10)


def row_col(cell):
    return divmod(cell - 1, 3)


def cell_box(cell):
    """(x, y, width, height) of a cell: from its left and top grid lines up to
    the lines that close it."""
    row, col = row_col(cell)
    return (GRID_X[col], GRID_Y[row], CELL_SIZE[0], CELL_SIZE[1])


def middle(cell):
    """A cell's middle, a point where a click selects it alone."""
    x, y, w, h = cell_box(cell)
    return (x + w // 2, y + h // 2)


# Where a click selects a cell: (left, top, right, bottom), all included, as
# designed. A grid line between two cells belongs to both, but in the top row
# the line between cells 1 and 2 (x = 69) belongs to neither.
HIT_BOXES = {cell: tuple(box) for cell, box in zip(CELLS, _GEOMETRY["hit_boxes"])}

# Where each cell's number and count are drawn, as designed: the top-left
# corners of their boxes, ((number x, y), (count x, y)).
CELL_PLACES = {cell: (tuple(place["number"]), tuple(place["count"]))
               for cell, place in zip(CELLS, _GEOMETRY["cell_places"])}


def cells_at(x, y):
    """The cells a click at a point of the picture selects, in the order their
    readings come."""
    return [c for c, (left, top, right, bottom) in HIT_BOXES.items() if left <= x <= right and top <= y <= bottom]


def number_box(cell):
    """(left, top, right, bottom) around a cell's number, clear of the grid."""
    x, y = CELL_PLACES[cell][0]
    return (x, y, x + 12, y + 12)


def count_box(cell):
    """(left, top, right, bottom) around a cell's count, clear of the grid and
    the number."""
    x, y = CELL_PLACES[cell][1]
    return (x, y + 1, x + 45, y + 53)


# -- the results ---------------------------------------------------------------

# The dates the tests type: the arrival number and the counts of the cells 1
# to 9.
RESULTS = {tuple(r["date"]): (r["arrival"], tuple(r["counts"])) for r in _DATA["results"]}
INITIAL_COUNTS = RESULTS[INITIAL_DATE][1]


# lbPrihod's sentence with %d for the arrival number.
ARRIVAL = _fill(_DATA["texts"]["arrival"], number="%d")


def arrival(number):
    """lbPrihod's sentence, for the arrival number."""
    return _text("texts", "arrival", number=number)


def rows(counts):
    """The counts row by row, as the picture's description and the
    announcement give them."""
    shown = "; ".join(" ".join(str(c) for c in counts[r:r + 3]) for r in (0, 3, 6))
    return _text("square", "rows", rows=shown)


def square(counts):
    """The picture's description after a Run."""
    return Text(rows(counts) + ". " + CELL_KEYS, "square.rows, square.cell_keys")


def announcement(number, counts, first=False):
    """What a Run announces to screen readers: the sentence and the rows, and
    with the first square of the window the keys that read its cells."""
    said = arrival(number) + ". " + rows(counts) + (". " + CELL_KEYS if first else "")
    return Text(said, "texts.arrival, square.rows" + (", square.cell_keys" if first else ""))


INITIAL_ARRIVAL = arrival(RESULTS[INITIAL_DATE][0])
INITIAL_SQUARE = square(INITIAL_COUNTS)

# -- the readings --------------------------------------------------------------

# What each cell stands for; cell 1 has no word.
QUALITIES = tuple(_DATA["square"]["titles"])


def cell_name(cell, count=None):
    """A cell's accessible name: "Квадрат 5 (интуиция)", with ": <count>"
    after a Run."""
    title = QUALITIES[cell - 1]
    name = _text("square", "cell_name_titled" if title else "cell_name", cell=cell, title=title)
    return name if count is None else _text("square", "cell_name_counted", name=name, count=count)


# A cell's reading for a count, as far as the tests ask for them.
TEXTS = {(r["cell"], r["count"]): "\r\n".join(r["lines"]) for r in _DATA["readings"]}
# A count without a reading: the cell shows nothing and the next one is asked.
NO_READING = {tuple(pair) for pair in _DATA["no_reading"]}
# Cell 9 without a nine says only this.
ODD = (_DATA["odd"]["cell"], _DATA["odd"]["count"])
ODD_TEXT = Text(_DATA["odd"]["text"], "odd")


def reading(cell, count):
    """The box of a cell with a count, or None where it shows none."""
    if (cell, count) == ODD:
        return ODD_TEXT
    if (cell, count) in NO_READING:
        return None
    message = _fill(_DATA["square"]["cell_message"], cell=cell, title=QUALITIES[cell - 1], count=count,
                    reading=TEXTS[cell, count])
    return Text(message, "readings (cell %d, count %d), square.cell_message" % (cell, count))


def readings(cells, counts=INITIAL_COUNTS):
    """The boxes that come one after another for cells, after a Run that gave
    counts."""
    return [r for r in (reading(c, counts[c - 1]) for c in cells) if r is not None]


# -- the boxes -----------------------------------------------------------------

TRY_AGAIN = _text("texts", "try_again")
DAY_RANGE = Text(_DATA["texts"]["day_range"] + TRY_AGAIN, "texts.day_range, texts.try_again")
MONTH_RANGE = Text(_DATA["texts"]["month_range"] + TRY_AGAIN, "texts.month_range, texts.try_again")
YEAR_RANGE = Text(_DATA["texts"]["year_range"] + TRY_AGAIN, "texts.year_range, texts.try_again")


def not_an_integer(text):
    return _text("texts", "not_an_integer", text=text)


def field_error(text):
    """The box of a field whose text is no number."""
    return Text(not_an_integer(text) + TRY_AGAIN, "texts.not_an_integer, texts.try_again")


def calculation_error(text):
    """The general error box, with its stop icon, of a Run whose calculation
    fails at a character."""
    return Text(_fill(_DATA["texts"]["calculation_error"], error=not_an_integer(text)),
                "texts.calculation_error, texts.not_an_integer")


# The About box: two lines, the program's name and a line with a year.
ABOUT_NAME = _text("texts", "about_name")
ABOUT_YEAR_LINE = re.compile(_DATA["texts"]["about_year_line"])
LINE_BREAK = _DATA["texts"]["line_break"]

# -- lines on stderr -----------------------------------------------------------

_STDERR = _DATA["stderr"]


def options_ignored(name, path):
    """The one line of a start with a command line."""
    return _text("stderr", "options_ignored", name=name, path=path)


# What the program needs to start: open files, and address space and data
# memory in KiB; and its line when a limit is tighter.
NEEDS = dict(_STDERR["needs"])


def limit_too_tight(kind, value):
    return Text(_fill(_STDERR["limits"][kind], value=value, need=NEEDS[kind]), "stderr.limits.%s" % kind)


def display_refused(display, reason):
    return _text("stderr", "display_refused", display=display, reason=reason)


def display_no_server(display, failure, command):
    """The one line for a display where no X server listens: failure is the
    socket and its error, command the program as it was started."""
    return _text("stderr", "display_no_server", display=display, failure=failure, command=command)


def display_silent(display):
    return _text("stderr", "display_silent", display=display)


def display_without_screen(display, screen, screens):
    """The one line for a DISPLAY whose screen the server does not have."""
    has = _fill(_DATA["stderr"]["screens_one" if screens == 1 else "screens_many"], screens=screens,
                last=screens - 1)
    return _text("stderr", "display_without_screen", display=display, screen=screen, screens_had=has)


def display_lost(display):
    """The one line when the X server goes away under the window."""
    return _text("stderr", "display_lost", display=display)


RUNTIME_UNSET = _text("stderr", "runtime_unset")


def runtime_missing(path):
    return _text("stderr", "runtime_missing", path=path)


def runtime_relative(path):
    return _text("stderr", "runtime_relative", path=path)


def runtime_unsuitable(path, why):
    """The one line for a runtime folder that is there but not one to use: why
    says what it is ("is a file, not a folder", "has mode 0777, ...")."""
    return _text("stderr", "runtime_unsuitable", path=path, why=why)


def runtime_unreachable(path, error):
    return _text("stderr", "runtime_unreachable", path=path, error=error)
