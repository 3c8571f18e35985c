#!/usr/bin/env bash
# Runs a Windows program under Wine as the tests' emulator:
#   wine-run.sh PROGRAM.exe [ARGS...]
# in the prefix and on the display that scripts/test-windows.sh made
# (WINEPREFIX, DISPLAY). Wine passes no QT_* variable into a Windows program,
# so each is set again inside, through cmd; QtTest, which writes to the
# debugger without a console, writes to stderr. The exit status is the
# program's; a program that hangs (a fatal Qt error waits in a modal box) is
# ended after ZORVEL_WINE_TIMEOUT seconds (default 300).
set -euo pipefail
program=$(winepath -w "$1")
shift
# Qt's offscreen platform reads fonts from one folder, not from Windows: the
# Liberation fonts the Linux tests see through fontconfig.
if [[ -z ${QT_QPA_FONTDIR:-} ]]; then
    for dir in /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation; do
        if [[ -e $dir/LiberationSans-Regular.ttf ]]; then
            QT_QPA_FONTDIR=$(winepath -w "$dir")
            export QT_QPA_FONTDIR
            break
        fi
    done
fi
line="set QT_FORCE_STDERR_LOGGING=1&& "
while IFS= read -r name; do
    line+="set $name=${!name}&& "
done < <(compgen -e | grep '^QT_' || true)
# Wine quotes the whole line as one argument of cmd; quotes of ours inside it
# would reach cmd escaped. The tests' paths and arguments have no spaces.
line+="$program"
for arg in "$@"; do
    line+=" $arg"
done
exec timeout -k 10 "${ZORVEL_WINE_TIMEOUT:-300}" wine cmd /c "$line"
