"""What the program must show a user, each fact once and named by what it is
for: the texts of its window, boxes and error lines, its keys, the colours and
places of its square, and the results of the dates the tests type.

The end-to-end tests take every expected text, colour and place from here. It
is written down, never read from the program: a change that a user would see
fails the tests until it is made here too, in one place."""

import re

# -- the window ----------------------------------------------------------------

WINDOW_TITLE = "Zorvel - Характеристика человека"
# The message boxes' caption, from the program file's name.
APP_TITLE = "Zorvel"
GROUP_TITLE = "Введите дату рождения:"
# The main window's client area in its own pixels.
WINDOW_SIZE = (441, 180)
# lbPrihod has no fixed name (it shows the arrival sentence); it is the label
# whose top-left corner stands here in the group box.
PRIHOD_PLACE = (8, 144)

# Accessible names by object name: a field's is its label's text, a button's
# its caption without the "&".
NAMES = {
    "edDay": "День",
    "edMonth": "Месяц",
    "edYear": "Год",
    "bnRun": "Пуск",
    "bnAbout": "О программе",
    "bbClose": "Закрыть",
    "Label1": "День:",
    "Label2": "Месяц:",
    "Label3": "Год:",
}
FIELDS = ("edDay", "edMonth", "edYear")
BUTTONS = ("bnRun", "bnAbout", "bbClose")
LABELS = ("Label1", "Label2", "Label3")
TAB_ORDER = FIELDS + BUTTONS
# The fields' labels, by field.
LABEL_OF = dict(zip(FIELDS, LABELS))
HINTS = {
    "edDay": "Ввод дня рождения",
    "edMonth": "Ввод месяца рождения",
    "edYear": "Ввод года рождения",
    "bnRun": "Жми - для подсчёта",
    "bnAbout": "О программе",
    "bbClose": "Уйти",
}
INITIAL_DATE = ("10", "12", "1978")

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

IMAGE_NAME = "Квадрат"
IMAGE_HINT = "Нажмите на квадратик, чтобы прочитать текст"
# The picture's description ends with the keys that read its cells.
CELL_KEYS = "Клавиши с Ctrl+1 по Ctrl+9 показывают текст квадратов"
EMPTY_SQUARE = "Пустой квадрат 3 на 3. " + CELL_KEYS

class Colour(tuple):
    """An (r, g, b) colour, equal to the plain tuple, that a failing assertion
    shows by its role and as #rrggbb ("count #008000")."""

    def __repr__(self):
        rgb = "#%02x%02x%02x" % self[:3]
        role = ROLES.get(tuple(self))
        return "%s %s" % (role, rgb) if role else rgb


def named(rgb):
    """A pixel's (r, g, b) as a Colour."""
    return Colour(rgb[:3])


# The colours of the picture (RGB), by what they paint.
BACKGROUND = Colour((255, 255, 255))
GRID = Colour((0, 0, 0))
NUMBER = Colour((128, 128, 0))  # a cell's number, 8 points
COUNT = Colour((0, 128, 0))  # a cell's count after a Run, 35 points
ROLES = {BACKGROUND: "background", GRID: "grid line", NUMBER: "cell number", COUNT: "count"}
# The least height in pixels of a count's digit at 96 dpi.
COUNT_HEIGHT = 25

# In the picture's own pixels: three by three cells, each from its grid line
# up to the next one; the lines are one pixel wide, and the last ones are the
# picture's last column and row.
CELL_SIZE = (69, 56)
GRID_X = tuple(CELL_SIZE[0] * i for i in range(4))
GRID_Y = tuple(CELL_SIZE[1] * i for i in range(4))
IMAGE_SIZE = (GRID_X[-1] + 1, GRID_Y[-1] + 1)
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
HIT_BOXES = {
    1: (0, 0, 68, 56), 2: (70, 0, 138, 56), 3: (138, 0, 207, 56),
    4: (0, 56, 69, 112), 5: (69, 56, 138, 112), 6: (138, 56, 207, 112),
    7: (0, 112, 69, 168), 8: (69, 112, 138, 168), 9: (138, 112, 207, 168),
}

# Where each cell's number and count are drawn, as designed: the top-left
# corners of their boxes, ((number x, y), (count x, y)).
CELL_PLACES = {
    1: ((5, 5), (20, 1)), 2: ((75, 5), (90, 1)), 3: ((145, 5), (160, 1)),
    4: ((5, 60), (20, 57)), 5: ((75, 60), (90, 57)), 6: ((145, 60), (160, 57)),
    7: ((5, 115), (20, 113)), 8: ((75, 115), (90, 113)), 9: ((145, 115), (160, 113)),
}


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
RESULTS = {
    INITIAL_DATE: (14, (5, 3, 0, 0, 0, 0, 2, 1, 3)),
    ("5", "12", "1978"): (13, (2, 2, 3, 0, 2, 1, 1, 1, 1)),
    ("05", "12", "1978"): (13, (2, 1, 4, 0, 1, 2, 1, 1, 1)),  # a leading zero counts in the digit string
    ("1", "1", "2000"): (7, (2, 3, 0, 2, 0, 0, 0, 0, 0)),  # adjacent zeros
    ("3", "1", "2000"): (5, (1, 1, 1, 0, 0, 2, 0, 0, 0)),  # a zero third working number
    ("1", "1", "1891"): (12, (7, 1, 1, 0, 0, 0, 0, 1, 2)),  # the first year accepted
    ("31", "2", "2050"): (10, (2, 2, 2, 1, 1, 0, 2, 0, 0)),  # no check across fields; the last year
    ("011", "11", "1914"): (14, (10, 0, 0, 1, 0, 0, 0, 0, 3)),  # the largest count
}
INITIAL_COUNTS = RESULTS[INITIAL_DATE][1]


# lbPrihod's sentence, for the arrival number.
ARRIVAL = "Ты пришёл на землю в %d-й раз"


def arrival(number):
    return ARRIVAL % number


def rows(counts):
    """The counts row by row, as the picture's description and the
    announcement give them."""
    return "Ряды: " + "; ".join(" ".join(str(c) for c in counts[r:r + 3]) for r in (0, 3, 6))


def square(counts):
    """The picture's description after a Run."""
    return rows(counts) + ". " + CELL_KEYS


def announcement(number, counts, first=False):
    """What a Run announces to screen readers: the sentence and the rows, and
    with the first square of the window the keys that read its cells."""
    return arrival(number) + ". " + rows(counts) + (". " + CELL_KEYS if first else "")


INITIAL_ARRIVAL = arrival(RESULTS[INITIAL_DATE][0])
INITIAL_SQUARE = square(INITIAL_COUNTS)

# -- the readings --------------------------------------------------------------

# What each cell stands for; cell 1 has no word.
QUALITIES = ("", "биоэнергия", "порядочность", "здоровье", "интуиция", "заземлённость", "талант",
             "обязательность", "ум")


def cell_name(cell, count=None):
    """A cell's accessible name: "Квадрат 5 (интуиция)", with ": <count>"
    after a Run."""
    name = "Квадрат %d" % cell + (" (%s)" % QUALITIES[cell - 1] if QUALITIES[cell - 1] else "")
    return name if count is None else "%s: %d" % (name, count)


# A cell's reading for a count, as far as the tests ask for them.
TEXTS = {
    (1, 5): "Диктатор, самодур.",
    (1, 2): "Близкий к эгоизму.",
    (2, 3): "Вы хороший экстрасенс.",
    (3, 0): "Это очень аккуратный и пунктуальный человек.\r\nВыделяется среди окружающих своим разговором.",
    (4, 0): "Этот человек очень болен\r\n(особенно при расчёте 2)",
    (4, 1): "Болеть будет не очень, в основном по старости.",
    (5, 0): "Неоткрытый канал при рождении.\r\n"
            "Эти люди всегда стараются что-то предпринять,\r\nчто-то сделать, всегда в раздумьях,\r\n"
            "в эксперименте, в расчётах. Жизненный опыт\r\nпоказывает  что этим человеком будет\r\n"
            "сделано много ошибок. Этим людям тяжело жить.\r\nВсё что им даётся они пробиваю своей головой.",
    (6, 0): "Человек пришёл в этот мир пролучить профессию,\r\nфизический труд неободим, но он его\r\nне любит.",
    (7, 2): "Это очень сильный знак. Особенно, если\r\nразвить его силу полностью.\r\n"
            "Человек музыкальный. Имеет художественный\r\nвкус, может рисовать.\r\n"
            "Если в расчёте есть 1 и 2, то его эгоизм\r\nбудеть руководить его талантом, он никому\r\n"
            "не нужен. Челоек ходит по лезвию бритвы\r\nнаделён всем - и хорошим, и плохим. Для\r\n"
            "него не будет закрытых дверей. Если будет\r\nпривлекаться к судебной ответственности, то ему\r\n"
            "обязательно помогут выиграть процесс или\r\nвытянут из долговой ямы. С детства нужно\r\n"
            "прививать чувство альтруизма.",
    (8, 0): "Человек что-то возьмёт и не спешит отдавать.",
    (8, 1): "Человек с развитым чувством ответственности.",
    (9, 3): "Человек умный от природы, всё ему даётся.",
}
# A count without a reading: the cell shows nothing and the next one is asked.
NO_READING = {(1, 10)}
# Cell 9 without a nine says only this.
ODD = (9, 0)
ODD_TEXT = "Косяк"


def reading(cell, count):
    """The box of a cell with a count, or None where it shows none."""
    if (cell, count) == ODD:
        return ODD_TEXT
    if (cell, count) in NO_READING:
        return None
    return "Квадрат %d (%s).\r\n%d - %s" % (cell, QUALITIES[cell - 1], count, TEXTS[cell, count])


def readings(cells, counts=INITIAL_COUNTS):
    """The boxes that come one after another for cells, after a Run that gave
    counts."""
    return [r for r in (reading(c, counts[c - 1]) for c in cells) if r is not None]


# -- the boxes -----------------------------------------------------------------

TRY_AGAIN = " .Попробуй ещё."
DAY_RANGE = "Диапазон дня выходит за 1>X>31" + TRY_AGAIN
MONTH_RANGE = "Диапазон месяца выходит за 1>X>12" + TRY_AGAIN
YEAR_RANGE = "Диапазон года выходит за 1890>X>2050" + TRY_AGAIN


def not_an_integer(text):
    return "'%s' is not a valid integer value" % text


def field_error(text):
    """The box of a field whose text is no number."""
    return not_an_integer(text) + TRY_AGAIN


def calculation_error(text):
    """The general error box, with its stop icon, of a Run whose calculation
    fails at a character."""
    return not_an_integer(text) + "."


# The About box: two lines, the program's name and a line with a year.
ABOUT_NAME = "Zorvel"
ABOUT_YEAR_LINE = re.compile(r"\S.*\b(19|20)\d\d\b")
LINE_BREAK = "\r\n"

# -- lines on stderr -----------------------------------------------------------


def options_ignored(name, path):
    """The one line of a start with a command line."""
    return "%s: the program takes no command line and ignores what was given; see %s --help" % (name, path)


# What the program needs to start: open files, and address space and data
# memory in KiB; and its line when a limit is tighter.
NEEDS = {"files": 32, "space": 262144, "data": 65536}
_LIMIT_LINES = {
    "files": "too few open files allowed: ulimit -n is {value}, and the program needs {need} to start. "
             "Raise the limit with ulimit -n {need} or more",
    "space": "too little address space allowed: ulimit -v is {value}, and the program needs {need} to start. "
             "Raise the limit with ulimit -v {need} or more, or lift it with ulimit -v unlimited",
    "data": "too little data memory allowed: ulimit -d is {value}, and the program needs {need} to start. "
            "Raise the limit with ulimit -d {need} or more, or lift it with ulimit -d unlimited",
}


def limit_too_tight(kind, value):
    return "Zorvel: " + _LIMIT_LINES[kind].format(value=value, need=NEEDS[kind])


def display_refused(display, reason):
    return ("Zorvel: the X server of display %s refused the connection: %s. Start the program as the user who owns "
            "the display, or set XAUTHORITY to that user's authority file" % (display, reason))


def display_no_server(display, failure, command):
    """The one line for a display where no X server listens: failure is the
    socket and its error, command the program as it was started."""
    return ("Zorvel: there is no X server on display %s (%s). Check that DISPLAY names a display that runs, or start "
            "the program without a screen under a virtual one: xvfb-run -a %s (Debian package xvfb)"
            % (display, failure, command))


def display_silent(display):
    return ("Zorvel: the X server of display %s does not answer. Check that it runs and is not stopped, or start "
            "the program on another display" % display)


def display_without_screen(display, screen, screens):
    """The one line for a DISPLAY whose screen the server does not have."""
    has = "it has one, screen 0" if screens == 1 else "it has %d, screens 0 to %d" % (screens, screens - 1)
    return ("Zorvel: the X server of display %s has no screen %d: %s. Set DISPLAY to a screen it has, such as %s.0"
            % (display, screen, has, display))


def display_lost(display):
    """The one line when the X server goes away under the window."""
    return ("Zorvel: the connection to the X server of display %s was closed, so the window is gone: the server "
            "has ended, or ended the connection. Start the program again on a display that runs" % display)


RUNTIME_UNSET = ("Zorvel: XDG_RUNTIME_DIR is not set, so the program runs without a runtime folder and makes none; "
                 "a desktop session sets it")


def runtime_missing(path):
    return ("Zorvel: the runtime folder %s (XDG_RUNTIME_DIR) does not exist, so the program runs without one and "
            "makes none; a desktop session makes it" % path)


def runtime_relative(path):
    return ("Zorvel: the runtime folder %s (XDG_RUNTIME_DIR) is not an absolute path, so the program runs without "
            "one and makes none; a desktop session sets it" % path)


def runtime_unsuitable(path, why):
    """The one line for a runtime folder that is there but not one to use: why
    says what it is ("is a file, not a folder", "has mode 0777, ...")."""
    return ("Zorvel: the runtime folder %s (XDG_RUNTIME_DIR) %s, so the program runs without one, makes none and "
            "leaves it as it is; a desktop session makes it a folder of the user's own with mode 0700" % (path, why))


def runtime_unreachable(path, error):
    return ("Zorvel: the runtime folder %s (XDG_RUNTIME_DIR) cannot be looked at (%s), so the program runs without "
            "one and makes none; a desktop session makes it the user's own" % (path, error))
