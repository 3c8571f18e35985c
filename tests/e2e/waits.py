"""Waiting for a state, shared by the Linux and the Windows end-to-end tests.

A test waits for what it needs to see, never for a time: the deadline only
ends a wait that would otherwise never end, and says what was there instead.
"""

import time


class Timeout(AssertionError):
    pass


def wait_for(condition, what, timeout, interval=0.02, explain=None, not_yet=()):
    """Polls condition() until it returns something true, and returns that.
    An exception of a type in not_yet counts as not yet. At the deadline
    explain(), where given, says what there is instead."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except not_yet:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.1f s waiting for %s%s" % (timeout, what,
                                                                     "; " + explain() if explain else ""))
        time.sleep(interval)


def wait_equal(read, expected, what, timeout, **options):
    """Waits until read() gives expected."""
    wait_for(lambda: read() == expected, "%s to be %r" % (what, expected), timeout,
             explain=lambda: "it is %r" % (read(),), **options)
