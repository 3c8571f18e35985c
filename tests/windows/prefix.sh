# What the installers' tests ask of the Wine prefix (WINEPREFIX) they run in,
# sourced by test_msi.sh and test_setup.sh, which set name first (their name
# in their failure lines).

fail() {
    echo "$name: $*" >&2
    exit 1
}
wine_() { timeout -k 10 300 wine "$@"; }
# The prefix's files, less the temporary folders.
files() { (cd "$WINEPREFIX/drive_c" && find . -path './users/*/AppData/Local/Temp' -prune -o \
    -path './windows/temp' -prune -o -print | sort); }
# The registry's software keys, less Wine's own (its settings and what its
# drivers note while they run, as HKCU\Software\Wine\Temporary System
# Parameters), which no Windows has.
registry() {
    local hive
    for hive in HKLM HKCU; do wine_ reg query "$hive\\Software" /s 2>/dev/null | tr -d '\r'; done |
        awk '/^HKEY/ { wine = $0 ~ /\\Software\\Wine(\\|$)/ } !wine && NF'
}
# The keys of Zorvel's entries among the installed programs.
uninstall_entries() {
    wine_ reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName.*Zorvel/ { print key }'
}
# A value of a key, as text.
value() { wine_ reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = $2 = ""; sub(/^ +/, ""); print }'; }
