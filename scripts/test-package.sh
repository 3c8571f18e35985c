#!/usr/bin/env bash
# Tests installation and the Debian package, from a clean Release build
# (preset "package", made by scripts/package.sh):
#  1. cmake --install into a temporary prefix: exactly the expected files, the
#     lowercase command and the manual pages' second name relative links, the
#     icons at their sizes, desktop entry and metainfo valid where they landed,
#     the manual pages found by both names in English and Russian;
#  2. the .deb: control fields, the same files under /usr, lintian --pedantic
#     without an error or a warning, a stripped binary that names no path of
#     this tree, Depends covering every library it links;
#  3. the package unpacked into a scratch root, on a private desktop
#     (scripts/with-desktop.sh): the desktop entry's command starts the
#     program, its window appears, it touches no file of this tree, its
#     platform plugin and the font it has loaded come from packages it
#     declares; whatever optional plugins the machine also has (image formats,
#     themes, input methods) are only listed. Then the same start with no
#     plugin but those of the declared packages: the window must look the same;
#  4. as root, when zorvel is not installed yet: apt-get install of the .deb,
#     the same start from the installed menu entry, then purge, which must
#     leave none of its files behind. ZORVEL_TEST_SYSTEM_INSTALL=0 skips this.
set -euo pipefail
cd "$(dirname "$0")/.."
# apt-get that waits for dpkg's lock while another apt holds it.
apt_get=$PWD/scripts/apt-get.sh
repo=$(pwd -P)

if [[ ${1:-} != --on-desktop ]]; then
    ./scripts/deps.sh build run test package
    exec ./scripts/with-desktop.sh "$0" --on-desktop
fi

app_id=org.zorvel.Zorvel
title="Zorvel - Характеристика человека"
expected=(
    bin/Zorvel
    bin/zorvel
    "share/applications/$app_id.desktop"
    share/doc/zorvel/changelog.gz
    share/doc/zorvel/copyright
    "share/icons/hicolor/128x128/apps/$app_id.png"
    "share/icons/hicolor/16x16/apps/$app_id.png"
    "share/icons/hicolor/48x48/apps/$app_id.png"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    share/man/man1/Zorvel.1.gz
    share/man/man1/zorvel.1.gz
    share/man/ru/man1/Zorvel.1.gz
    share/man/ru/man1/zorvel.1.gz
    "share/metainfo/$app_id.metainfo.xml"
)
# With AppStream 1.0 or later, lintian is told that the homepage is missing.
appstream=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
if dpkg --compare-versions "$appstream" ge 1.0; then
    expected+=(share/lintian/overrides/zorvel)
fi

work=$(mktemp -d /tmp/zorvel-pkg.XXXXXX)
mkdir -p "$work/home"
prog_pid=
system_installed=
cleanup() {
    # strace would leave the program running when it alone is ended.
    [[ -n $prog_pid ]] && pkill -TERM -P "$prog_pid" 2>/dev/null
    [[ -n $prog_pid ]] && kill "$prog_pid" 2>/dev/null
    [[ -n $system_installed ]] && "$apt_get" purge -y -qq zorvel >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test-package: FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

# The sorted list of files and links under a directory, relative to it.
list_tree() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }
expected_list() { printf '%s\n' "${expected[@]}" | LC_ALL=C sort; }

# Desktop entry checks print nothing when the file is clean.
validate_desktop() {
    local out
    out=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $out"
    [[ -z $out ]] || fail "desktop-file-validate: $out"
}

# The installed package that owns a file. ldd and the dpkg database may name
# the same library by /lib or /usr/lib.
owner_of() {
    local path=$1 candidates=("$1") p
    candidates+=("$(realpath "$path")")
    for p in "${candidates[@]}"; do
        candidates+=("/usr$p" "${p#/usr}")
    done
    for p in "${candidates[@]}"; do
        dpkg-query -S "$p" 2>/dev/null | grep -v -m1 '^diversion' | cut -d: -f1 | grep . && return 0
    done
    return 1
}

# Package names in a Depends-style field, one a line, versions dropped.
package_names() { tr ',|' '\n' <<<"$1" | sed 's/(.*)//; s/:.*//; s/[[:space:]]//g' | sed '/^$/d'; }

deb=$(./scripts/package.sh)
build=$(cmake -DPRESET=package -P scripts/preset-binary-dir.cmake)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
echo "package: $deb (version $version)"

step "cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
list_tree "$prefix" | sed 's/^/    /'
diff -u <(expected_list) <(list_tree "$prefix") || fail "installed files differ from the expected ones"
[[ -x $prefix/bin/Zorvel && ! -L $prefix/bin/Zorvel ]] || fail "bin/Zorvel is not an executable file"
[[ $(readlink "$prefix/bin/zorvel") == Zorvel ]] || fail "bin/zorvel is not a relative link to Zorvel"
# The manual page under both names of the command, in both languages: man
# finds it, it is the same page, and groff has nothing to say about it.
for lang in en ru; do
    mandir=$prefix/share/man/man1
    [[ $lang == en ]] || mandir=$prefix/share/man/$lang/man1
    [[ -f $mandir/zorvel.1.gz && ! -L $mandir/zorvel.1.gz ]] || fail "$mandir/zorvel.1.gz is not a file"
    [[ $(readlink "$mandir/Zorvel.1.gz") == zorvel.1.gz ]] ||
        fail "$mandir/Zorvel.1.gz is not a relative link to zorvel.1.gz"
    for name in Zorvel zorvel; do
        # man looks into the language's folders only on MANPATH, not with -M.
        found=$(env -u LC_ALL -u LANGUAGE LANG=C.UTF-8 MANPATH="$prefix/share/man" \
            man -L "$lang" -w "$name" 2>&1) ||
            fail "man -L $lang does not find $name: $found"
        [[ $(realpath "$found") == "$(realpath "$mandir/zorvel.1.gz")" ]] ||
            fail "man -L $lang $name finds $found, not $mandir/zorvel.1.gz"
    done
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l -Tutf8 -Z "$mandir/zorvel.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "groff warns about the $lang manual page: $warnings"
    echo "    manual page ($lang): found as Zorvel and zorvel"
done
# The changelog is Debian's format, newest entry this version.
zcat "$prefix/share/doc/zorvel/changelog.gz" >"$work/changelog"
changes=$(dpkg-parsechangelog -l "$work/changelog" -S Version) ||
    fail "changelog.gz does not parse"
[[ $changes == "$version" ]] || fail "changelog.gz's newest entry is $changes, not $version"
for size in 16 48 128; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [[ $(identify -format '%wx%h' "$icon") == "${size}x$size" ]] || fail "$icon is not $size by $size"
done
cmp -s "$prefix/share/icons/hicolor/16x16/apps/$app_id.png" res/zorvel.png ||
    fail "the 16 px hicolor icon is not the program icon"
validate_desktop "$prefix/share/applications/$app_id.desktop"
./scripts/validate-metainfo.sh validate-tree "$prefix" || fail "appstreamcli validate-tree"

step "package control fields and contents"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == zorvel ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
recommends=$(field Recommends)
echo "    Depends: $depends"
echo "    Recommends: $recommends"
# dpkg-deb -c: the name is field 6; links go on with "-> target". Listed once:
# a reader that stops early (grep -q) would break dpkg-deb's pipe.
contents=$(dpkg-deb -c "$deb")
diff -u <(expected_list) \
    <(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sed -n 's|^\./usr/||p' | LC_ALL=C sort) ||
    fail "packaged files differ from the expected ones (under /usr)"
grep -q '^l.* \./usr/bin/zorvel -> Zorvel$' <<<"$contents" || fail "usr/bin/zorvel is not a link to Zorvel"

# Errors and warnings fail; infos and pedantic notes are shown, so a new one
# is seen (there are none today).
lintian_status=0
lintian_out=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
lintian_out=$(grep -vxF 'running with root privileges is not recommended!' <<<"$lintian_out" || true)
[[ -z $lintian_out ]] || sed 's/^/    lintian: /' <<<"$lintian_out"
((lintian_status == 0)) || fail "lintian --pedantic: exit status $lintian_status"
grep -qE '^[EW]: ' <<<"$lintian_out" && fail "lintian --pedantic reports errors or warnings"
echo "    lintian --pedantic: no error, no warning"

root=$work/root
dpkg-deb -x "$deb" "$root"
binary=$root/usr/bin/Zorvel
# Each output is read whole: with pipefail, grep -q stopping early would make a
# match look like a failed pipeline, and the check would pass.
sections=$(readelf -S "$binary")
dynamic=$(readelf -d "$binary")
grep -qE '\.(symtab|debug_)' <<<"$sections" && fail "the packaged binary is not stripped"
grep -qE 'R(UN)?PATH' <<<"$dynamic" && fail "the packaged binary has a library search path"
strings -a "$binary" >"$work/strings"
grep -qF "$repo" "$work/strings" && fail "the packaged binary names a path under $repo"

declared=$(package_names "$depends")
mapfile -t needed < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
((${#needed[@]} > 0)) || fail "the binary links no libraries?"
for lib in "${needed[@]}"; do
    path=$(ldd "$binary" | awk -v lib="$lib" '$1 == lib { print $3 }')
    [[ -n $path ]] || fail "ldd does not resolve $lib"
    pkg=$(owner_of "$path") || fail "no package owns $path"
    grep -qxF "$pkg" <<<"$declared" || fail "$lib comes from $pkg, which Depends does not name"
    echo "    $lib: $pkg"
done

# On this private desktop (scripts/with-desktop.sh), the program gets its
# display, session bus and runtime folder and nothing else of the environment.
for var in DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR; do
    [[ -n ${!var:-} ]] || fail "$var is not set: not on the private desktop?"
done

# Starts the desktop entry's command with PATH led by $1, under strace (file
# calls into $2.trace), waits for the main window and its first text, keeps the
# program's memory map ($2.maps) and a picture of its window ($2.png), and ends
# it.
run_from_entry() {
    local bindir=$1 out=$2 desktop=$3 exec_line cmd win pid
    exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n1)
    # No field codes: the program takes no command line.
    [[ $exec_line != *%* ]] || fail "Exec has field codes: $exec_line"
    read -ra cmd <<<"$exec_line"
    echo "    Exec=$exec_line (PATH led by $bindir)"
    (cd "$work/home" && exec env -i HOME="$work/home" PATH="$bindir:/usr/bin:/bin" DISPLAY="$DISPLAY" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
        strace -f -qq -e trace=%file -o "$out.trace" "${cmd[@]}") >"$work/program.log" 2>&1 &
    prog_pid=$!
    win=
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) && [[ -n $win ]] && break
        kill -0 "$prog_pid" 2>/dev/null || fail "the program ended before its window appeared: $(cat "$work/program.log")"
        sleep 0.1
    done
    [[ -n $win ]] || fail "no window named '$title' within 20 s"
    pid=$(xdotool getwindowpid "$win")
    [[ $(readlink "/proc/$pid/exe") == "$(realpath "$bindir/Zorvel")" ]] ||
        fail "the window belongs to $(readlink "/proc/$pid/exe"), not $bindir/Zorvel"
    echo "    window $win '$title', process $pid"
    for _ in $(seq 50); do
        grep -qE '/fonts/.*\.(ttf|otf|ttc|pfb)$' "/proc/$pid/maps" && break
        sleep 0.1
    done
    cp "/proc/$pid/maps" "$out.maps"
    # The pointer off the window, so no tooltip covers it; then its client area.
    xdotool mousemove 1279 1023
    sleep 0.5
    import -window "$win" "$out.png"
    kill -TERM "$pid"
    for _ in $(seq 100); do
        kill -0 "$prog_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$prog_pid" 2>/dev/null && fail "processes started by the program outlived it: $(pgrep -a -P "$prog_pid")"
    wait "$prog_pid" || true
    prog_pid=
    if [[ -s $work/program.log ]]; then
        sed 's/^/    program: /' "$work/program.log"
    fi
}

# Qt loads some plugins because the program cannot run without them: the
# platform plugin (and the GL integrations that belong to it). Others it loads
# because they are installed: every image-format plugin is asked about each
# picture, even one that Qt reads itself; themes, styles and input methods
# come with the desktop. Those are optional: a machine may have any of them.
required_plugin() { [[ $1 == */plugins/platforms/* || $1 == */plugins/xcbglintegrations/* ]]; }

# The trace: no path under this tree. The memory map: the platform plugin from
# a package named in Depends, and a font from Depends or Recommends; the
# optional plugins are listed with the packages they come from.
# With "all" as $2, every plugin must come from a package named in Depends.
check_run() {
    local out=$1 all=${2:-} p pkg font_ok=
    platform_plugin=
    if awk -v r="$repo" 'index($0, r "/") == 1 || $0 == r' < <(grep -o '"/[^"]*"' "$out.trace" | tr -d '"') |
        LC_ALL=C sort -u | grep .; then
        fail "the installed program touched the paths above, under $repo"
    fi
    mapfile -t plugins < <(awk '$6 ~ /\/plugins\/[^/]+\/[^/]+\.so$/ { print $6 }' "$out.maps" | LC_ALL=C sort -u)
    for p in "${plugins[@]}"; do
        if [[ $all == all ]] || required_plugin "$p"; then
            pkg=$(owner_of "$p") || fail "no package owns the plugin $p"
            grep -qxF "$pkg" <<<"$declared" || fail "the plugin $p comes from $pkg, which Depends does not name"
            [[ $p == */plugins/platforms/* ]] && platform_plugin=$p
            echo "    plugin ${p##*/plugins/}: $pkg"
        else
            pkg=$(owner_of "$p") || pkg="no package"
            echo "    optional plugin ${p##*/plugins/}: $pkg"
        fi
    done
    [[ -n $platform_plugin ]] || fail "no platform plugin was loaded; loaded: ${plugins[*]:-none}"
    mapfile -t fonts < <(awk '$6 ~ /\/fonts\/.*\.(ttf|otf|ttc|pfb)$/ { print $6 }' "$out.maps" | LC_ALL=C sort -u)
    for p in "${fonts[@]}"; do
        pkg=$(owner_of "$p") || continue
        if grep -qxF "$pkg" <<<"$declared"$'\n'"$(package_names "$recommends")"; then
            font_ok=1
            echo "    font ${p##*/}: $pkg"
        fi
    done
    [[ -n $font_ok ]] || fail "no font it loaded comes from a declared package; loaded: ${fonts[*]:-none}"
}

step "start from the desktop entry, package unpacked into a scratch root"
validate_desktop "$root/usr/share/applications/$app_id.desktop"
run_from_entry "$root/usr/bin" "$work/root-run" "$root/usr/share/applications/$app_id.desktop"
check_run "$work/root-run"

step "the same start with no plugin but those of the declared packages"
# A plugin folder of links to the declared packages' plugins only, given to
# the unpacked program by a qt.conf beside it: the program must start, load
# nothing else and look the same.
plugin_root=${platform_plugin%/platforms/*}
while IFS= read -r -d '' p; do
    pkg=$(owner_of "$p") || continue
    grep -qxF "$pkg" <<<"$declared" || continue
    mkdir -p "$work/plugins/$(dirname "${p#"$plugin_root"/}")"
    ln -s "$p" "$work/plugins/${p#"$plugin_root"/}"
done < <(find "$plugin_root" -name '*.so' -print0)
printf '[Paths]\nPlugins=%s\n' "$work/plugins" >"$root/usr/bin/qt.conf"
echo "    $(find "$work/plugins" -type l | wc -l) plugins of declared packages in $work/plugins"
run_from_entry "$root/usr/bin" "$work/declared-run" "$root/usr/share/applications/$app_id.desktop"
rm "$root/usr/bin/qt.conf"
check_run "$work/declared-run" all
grep -qF "\"$work/plugins/" "$work/declared-run.trace" || fail "the program did not look for its plugins in $work/plugins"
# The fields' column is left out: the focused field's cursor blinks.
for run in root-run declared-run; do
    convert "$work/$run.png" -crop +106+0 +repage "$work/$run-right.png"
done
differing=$(compare -metric AE "$work/root-run-right.png" "$work/declared-run-right.png" null: 2>&1) || true
[[ $differing == 0 ]] ||
    fail "with only the declared plugins the buttons and the square look different ($differing pixels differ)"
echo "    the buttons, the Close glyph and the square look the same"

step "apt-get install, start from the menu entry, purge"
status=$(dpkg-query -W -f='${Status}' zorvel 2>/dev/null || true)
if ((EUID != 0)) || [[ ${ZORVEL_TEST_SYSTEM_INSTALL:-1} == 0 ]]; then
    echo "    skipped: needs root (and ZORVEL_TEST_SYSTEM_INSTALL not 0)"
elif [[ $status == *installed* ]]; then
    echo "    skipped: zorvel is already installed here ($status); it is left alone"
else
    system_installed=1
    DEBIAN_FRONTEND=noninteractive "$apt_get" install -y -qq --no-install-recommends "$deb" >/dev/null ||
        fail "apt-get install $deb"
    [[ $(dpkg-query -W -f='${Status}' zorvel) == "install ok installed" ]] || fail "zorvel is not installed"
    dpkg-query -L zorvel >"$work/owned"
    for f in "${expected[@]}"; do
        grep -qxF "/usr/$f" "$work/owned" || fail "the installed package lacks /usr/$f"
    done
    run_from_entry /usr/bin "$work/system-run" "/usr/share/applications/$app_id.desktop"
    check_run "$work/system-run"
    DEBIAN_FRONTEND=noninteractive "$apt_get" purge -y -qq zorvel >/dev/null || fail "apt-get purge zorvel"
    system_installed=
    status=$(dpkg-query -W -f='${Status}' zorvel 2>/dev/null || true)
    [[ $status != *installed* || $status == *not-installed* ]] || fail "zorvel still installed: $status"
    while read -r f; do
        [[ -d $f && ! -L $f ]] && continue
        [[ -e $f || -L $f ]] && fail "$f is still there after purge"
    done <"$work/owned"
    echo "    installed, started and purged cleanly"
fi

echo "test-package: all checks passed"
