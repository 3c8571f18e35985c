"""The X desktop a test drives as a person would: keys and the pointer through
xdotool, keys of their own for Cyrillic letters through xmodmap, the screen
through ImageMagick's import. Shared by the Linux and the Windows (Wine)
drivers, each of which checks first that these tools are there.
"""

import io
import subprocess

from PIL import Image

import oracle

# The virtual desktop's, from scripts/with-desktop.sh and scripts/test-windows.sh.
SCREEN_SIZE = (1280, 1024)


def run(*args, check=True, timeout=20):
    return subprocess.run([str(a) for a in args], check=check, timeout=timeout, capture_output=True, text=True)


def key(*names, delay=20):
    """Presses keys (xdotool names: Tab, shift+Tab, Return, alt+Cyrillic_pe, ctrl+5, ...)."""
    run("xdotool", "key", "--delay", delay, *names)


# The X server takes the fake motion and the presses in order, so nothing needs
# to wait for the pointer to arrive (--sync would, and it hangs when the pointer
# is there already).
def move_mouse(x, y, *then):
    run("xdotool", "mousemove", x, y, *then)


def click_at(x, y, button=1, modifier=None):
    click = ("click", button)
    if modifier:
        click = ("keydown", modifier, *click, "keyup", modifier)
    move_mouse(x, y, *click)


def park_mouse():
    """Moves the pointer to a corner of the screen, away from every window."""
    move_mouse(SCREEN_SIZE[0] - 1, SCREEN_SIZE[1] - 1)


def prepare_keyboard(keycodes):
    """Gives each keysym of keycodes ({keycode: "Cyrillic_pe", ...}) the
    keycode, lower and upper case, so that xdotool need not remap a spare key
    on the fly for each letter, which the program may read too late."""
    args = ["xmodmap"]
    for code, sym in keycodes.items():
        args += ["-e", "keycode %d = %s %s" % (code, sym, sym[:9] + sym[9:].upper())]
    run(*args)


def screenshot():
    """The whole screen as an RGB picture."""
    data = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True, timeout=30).stdout
    return Image.open(io.BytesIO(data)).convert("RGB")


def colours(picture, box=None):
    """The colours in a picture, or in the (left, top, right, bottom) box of it."""
    region = picture.crop(box) if box else picture
    return {oracle.named(c) for _, c in region.getcolors(region.size[0] * region.size[1])}
