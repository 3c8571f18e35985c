#!/usr/bin/env bash
# The setup wizard under Wine, run silently as an administrator's script runs
# it (/S):
#   test_setup.sh SETUP STAGE MSI
# SETUP is the wizard, STAGE the folder it was made in (its script and files),
# from which a newer and an older version are made; MSI the MSI installer.
# Installed, the program is in Program Files\Zorvel with a Start-menu and a
# desktop shortcut and a full entry among the installed programs, and runs
# from there; a newer setup replaces it, an older one leaves it alone, an
# install from the MSI is replaced rather than doubled; the quiet uninstaller
# the entry names leaves no file and no key of Zorvel behind.
# Runs in the prefix and on the display of scripts/test-windows.sh.
set -euo pipefail
setup=$1 stage=$2 msi=$3
name=test_setup
# shellcheck source=prefix.sh
. "$(dirname "$0")/prefix.sh"
# The uninstaller hands over to a copy of itself in the temporary folder and
# ends at once: the removal is over once nothing of Zorvel is left, or the
# copy has ended.
removed() {
    local deadline=$((SECONDS + 120))
    while ((SECONDS < deadline)); do
        if ! pgrep -f 'Un_?A?\.exe|Au_\.exe' >/dev/null &&
            [[ -z $(comm -13 <(echo "$before") <(files) | grep -v '^\./windows/Installer$') ]]; then
            break
        fi
        sleep 0.5
    done
    left=$(comm -13 <(echo "$before") <(files) | grep -v '^\./windows/Installer$' || true)
    [[ -z $left ]] || fail "files left after the removal: $left"
    ! registry | grep -i zorvel || fail "keys left after the removal"
}
# Runs a command line as Windows would ("C:\...\program.exe" /S): Wine takes
# the program and its arguments apart, cmd would get the quotes escaped.
run_line() {
    local line=$1 program args
    program=${line#\"}
    program=${program%%\"*}
    args=${line#"\"$program\""}
    # shellcheck disable=SC2086 # the arguments as the line splits them
    wine_ "$program" $args
}
shortcut() { [[ -n $(cd "$WINEPREFIX/drive_c" && find . -path "*/$1/Zorvel.lnk") ]]; }
# The one entry among the installed programs, its version checked.
entry_of() {
    local entries
    mapfile -t entries < <(uninstall_entries)
    ((${#entries[@]} == 1)) || fail "${#entries[@]} entries among the installed programs $2"
    [[ $(value "${entries[0]}" DisplayVersion) == "$1" ]] ||
        fail "version $(value "${entries[0]}" DisplayVersion) installed $2, not $1"
    echo "${entries[0]}"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same setup made for another version, into $work/NAME.exe.
setup_of() {
    mkdir -p "$work/$1"
    cp "$stage"/* "$work/$1/"
    sed -i "s/^!define VERSION \".*\"/!define VERSION \"$2\"/; s|^OutFile .*|OutFile \"$work/$1.exe\"|" \
        "$work/$1/zorvel.nsi"
    (cd "$work/$1" && makensis -V1 -INPUTCHARSET UTF8 zorvel.nsi) >/dev/null
}

before=$(files)
registry | grep -qi zorvel && fail "the prefix knows Zorvel before the install"
version=$(basename "$setup" | sed -n 's/^Zorvel-\(.*\)-setup\.exe$/\1/p')

wine_ "$setup" /S || fail "the silent install ended with status $?"
installed='C:\Program Files\Zorvel'
[[ -f "$WINEPREFIX/drive_c/Program Files/Zorvel/Zorvel.exe" ]] || fail "no Program Files\\Zorvel\\Zorvel.exe"
# The machine's Start menu and desktop on Windows; Wine 10 may put a
# machine's shortcut in the user's.
shortcut 'Start Menu/Programs' || fail "no shortcut in the Start menu"
shortcut Desktop || fail "no shortcut on the desktop"
entry=$(entry_of "$version" "after the install")
declare -A expected=(
    [DisplayName]=Zorvel [Publisher]="The Zorvel developers" [InstallLocation]="$installed"
    [DisplayIcon]="$installed\\Zorvel.exe,0" [UninstallString]="\"$installed\\uninstall.exe\""
    [QuietUninstallString]="\"$installed\\uninstall.exe\" /S" [NoModify]=0x1 [NoRepair]=0x1
)
for name in "${!expected[@]}"; do
    [[ $(value "$entry" "$name") == "${expected[$name]}" ]] ||
        fail "$name is '$(value "$entry" "$name")', not '${expected[$name]}'"
done
# The size in KiB, as Windows shows it: about the program's own.
size=$(($(value "$entry" EstimatedSize)))
exe_kib=$(($(stat -c %s "$WINEPREFIX/drive_c/Program Files/Zorvel/Zorvel.exe") / 1024))
((size >= exe_kib && size <= exe_kib + 1024)) || fail "EstimatedSize $size KiB for a program of $exe_kib KiB"

said=$(wine_ "$installed\\Zorvel.exe" --version) || fail "--version ended with status $?"
[[ $said == "Zorvel $version"* ]] || fail "--version said: $said"

# A newer setup replaces the install; an older one then leaves it alone,
# with a status of its own.
next=${version%.*}.$((${version##*.} + 1))
setup_of newer "$next"
wine_ "$work/newer.exe" /S || fail "the newer setup ended with status $?"
entry_of "$next" "after the newer setup" >/dev/null
status=0
wine_ "$setup" /S || status=$?
((status == 2)) || fail "the older setup over a newer install ended with status $status"
entry_of "$next" "after the older setup" >/dev/null

# Removed as the entry says, silently: nothing of Zorvel is left.
quiet=$(value "$(entry_of "$next" "before the removal")" QuietUninstallString)
run_line "$quiet" || fail "the quiet uninstaller ended with status $?"
removed

# Over an install from the MSI, the setup leaves one Zorvel: its own.
wine_ msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i ended with status $?"
wine_ "$setup" /S || fail "the setup over the MSI's install ended with status $?"
entry=$(entry_of "$version" "after the setup over the MSI's install")
[[ $(value "$entry" InstallLocation) == "$installed" ]] || fail "the MSI's install is still there: $entry"
run_line "$(value "$entry" QuietUninstallString)" || fail "the quiet uninstaller ended with status $?"
removed
echo "test_setup: installed, upgraded to $next, kept from a downgrade, put over the MSI's install and removed, leaving nothing"
