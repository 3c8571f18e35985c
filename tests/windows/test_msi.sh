#!/usr/bin/env bash
# The installer under Wine, as a Windows user's administrator runs it:
#   test_msi.sh MSI STAGE
# MSI is the installer, STAGE the folder it was made in (its source and
# files), from which a newer version is made to upgrade to. Installed quietly,
# the program is in Program Files\Zorvel, with a Start-menu shortcut and an
# entry among the installed programs, and runs from there; the newer version
# replaces it; removing that leaves no file and no key of Zorvel behind.
# Runs in the prefix and on the display of scripts/test-windows.sh.
set -euo pipefail
msi=$1 stage=$2
name=test_msi
# shellcheck source=prefix.sh
. "$(dirname "$0")/prefix.sh"

before=$(files)
registry | grep -qi zorvel && fail "the prefix knows Zorvel before the install"

wine_ msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i ended with status $?"
program="$WINEPREFIX/drive_c/Program Files/Zorvel/Zorvel.exe"
[[ -f $program ]] || fail "no Program Files\\Zorvel\\Zorvel.exe"
# The machine's Start menu on Windows; Wine 10 puts a machine's shortcut in
# the user's.
[[ -n $(cd "$WINEPREFIX/drive_c" && find . -path '*/Start Menu/Programs/Zorvel.lnk') ]] ||
    fail "no shortcut in the Start menu"
mapfile -t entries < <(uninstall_entries)
((${#entries[@]} == 1)) || fail "${#entries[@]} entries among the installed programs"
entry=${entries[0]}
version=$(basename "$msi" | sed -n 's/^Zorvel-\(.*\)-x64\.msi$/\1/p')
[[ $(value "$entry" DisplayVersion) == "$version" ]] || fail "installed version: $(value "$entry" DisplayVersion)"
[[ $(value "$entry" Publisher) == "The Zorvel developers" ]] || fail "publisher: $(value "$entry" Publisher)"
# The entry's icon: Windows names it in DisplayIcon; Wine 10 keeps the copy
# that Windows would show (in the installer's folder of the product) and
# names it only there.
product=${entry##*\\}
[[ -n $(value "$entry" DisplayIcon) || -f "$WINEPREFIX/drive_c/windows/Installer/$product/zorvel.ico" ]] ||
    fail "no icon among the installed programs"

# The program from where it was installed: its version, and its window,
# which Alt+F4 closes with status 0, having written no file and no key.
installed='C:\Program Files\Zorvel\Zorvel.exe'
said=$(wine_ "$installed" --version) || fail "--version ended with status $?"
[[ $said == "Zorvel $version"* ]] || fail "--version said: $said"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
files_before=$(files) registry_before=$(registry)
import -window root "$shots/desktop.png"
wine_ "$installed" &
program=$!
for _ in $(seq 600); do
    import -window root "$shots/now.png"
    [[ $(compare -metric AE "$shots/desktop.png" "$shots/now.png" null: 2>&1 || true) != 0 ]] && break
    kill -0 "$program" 2>/dev/null || fail "the program ended before its window showed"
done
xdotool key alt+F4
status=0
wait "$program" || status=$?
((status == 0)) || fail "the program ended with status $status"
written=$(comm -13 <(echo "$files_before") <(files))
[[ -z $written ]] || fail "the program wrote files: $written"
keys=$(diff <(echo "$registry_before") <(registry) | grep '^>' || true)
[[ -z $keys ]] || fail "the program wrote to the registry: $keys"

# A newer version of the same product, from the same source.
newer=$shots/newer
mkdir "$newer"
cp "$stage"/* "$newer/"
# Windows Installer compares three fields of a version.
next=${version%.*}.$((${version##*.} + 1))
sed -i "s/Version=\"$version\"/Version=\"$next\"/" "$newer/zorvel.wxs"
(cd "$newer" && wixl --arch x64 -o newer.msi zorvel.wxs) >/dev/null
wine_ msiexec /i "$(winepath -w "$newer/newer.msi")" /qn || fail "the upgrade ended with status $?"
mapfile -t entries < <(uninstall_entries)
((${#entries[@]} == 1)) || fail "${#entries[@]} entries among the installed programs after the upgrade"
[[ $(value "${entries[0]}" DisplayVersion) == "$next" ]] || fail "the upgrade left version $(value "${entries[0]}" DisplayVersion)"

wine_ msiexec /x "$(winepath -w "$newer/newer.msi")" /qn || fail "msiexec /x ended with status $?"
# Windows Installer's own cache folder may stay, empty, as on Windows.
left=$(comm -13 <(echo "$before") <(files) | grep -v '^\./windows/Installer$' || true)
[[ -z $left ]] || fail "files left after the removal: $left"
registry | grep -i zorvel && fail "keys left after the removal"
echo "test_msi: installed, run, upgraded to $next and removed, leaving nothing"
