#!/usr/bin/env bash
# Makes Qt for Windows, once, from Debian's own qt6-base source: the same Qt
# as this Debian 13 system's, cross-built with its MinGW-w64 as static
# libraries (Core, Gui, Widgets, Test), and prints the folder it is in.
#   scripts/windows-qt.sh [BUILD]
# BUILD, a build folder of the program's, is removed when it was configured
# with another Qt: CMake would go on finding the Qt it found first.
# It is kept between clones under ZORVEL_CACHE_DIR (default
# /var/cache/zorvel), in qt-windows/VERSION-KEY/, where KEY stands for the
# options and the compiler; it is built in a folder of its own and moved there
# only when complete, so a Qt left half-made is made again. Qt's host tools
# (moc, rcc, uic) are this system's own.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD

cache=${ZORVEL_CACHE_DIR:-/var/cache/zorvel}/qt-windows
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
upstream=${version%%+*}
upstream=${upstream%%-*}

# Static, with Qt's own copies of the libraries it would take from the system,
# made for size (-Os, each function in a section of its own), with only what the program
# and its tests reach: the widgets and dialogs it shows, the Windows styles,
# accessibility, shortcuts, the clipboard, input methods.
# Fonts come from GDI (windows/startup.cpp), so Qt's DirectWrite font database
# is not made (its GDI one needs DirectWrite 1 itself); FreeType stays for the
# offscreen platform the tests run on. Debian's tarball has no wintab, so no tablet
# events. Without std::filesystem in Qt's API, libstdc++'s locales stay out.
options=(
    -static -static-runtime -release -optimize-size -xplatform win32-g++ -unity-build
    -qt-host-path /usr -nomake examples -nomake tests
    -qt-zlib -qt-libpng -no-libjpeg -no-gif -no-ico -qt-pcre -no-feature-harfbuzz
    -no-fontconfig -no-opengl -no-feature-vulkan -no-dbus -no-feature-sql -no-feature-network
    -no-feature-printsupport -no-feature-concurrent -no-feature-xml -no-feature-tabletevent
)
# What Qt Core, Gui and Widgets would bring that nothing here reaches. The
# Windows styles include the headers of the widgets they draw (combo boxes,
# item views, spin boxes, tool bars, message boxes...), so those stay.
unused=(
    mimetype jalalicalendar hijricalendar islamiccivilcalendar timezone process
    filesystemwatcher sharedmemory systemsemaphore translation xmlstream xmlstreamreader
    xmlstreamwriter permissions gestures
    textodfwriter textmarkdownreader textmarkdownwriter pdf picture movie systemtrayicon
    sessionmanager filesystemmodel desktopservices imageformat_bmp imageformat_ppm
    imageformat_xbm image_heuristic_mask image_text undocommand undostack undogroup whatsthis
    graphicsframecapture raster-fp directwrite3 cxx17_filesystem texthtmlparser datetimeparser
    style-fusion effects completer textbrowser syntaxhighlighter toolbox
    splitter splashscreen lcdnumber dial datetimeedit calendarwidget
    fontcombobox statusbar statustip sizegrip keysequenceedit wizard
    colordialog filedialog fontdialog progressdialog errormessage formlayout buttongroup
    scroller undoview datawidgetmapper columnview listwidget treewidget tablewidget
    proxymodel sortfilterproxymodel identityproxymodel transposeproxymodel
    concatenatetablesproxymodel stringlistmodel
)
# No drag and drop of text between the fields and other programs: Windows' own
# edit control has none either, and Qt's is some 150 kB of OLE.
unused+=(draganddrop)
# Hardening that Windows does not use: it checks no indirect branch's target
# (Intel CET's IBT, which -fcf-protection marks for) and probes every stack
# page itself; and libstdc++'s assertions, meant for debugging. Qt's stack
# protector stays.
unused+=(intelcet stack_clash_protection libstdcpp_assertions)
for feature in "${unused[@]}"; do options+=("-no-feature-$feature"); done
# Every object, Qt's bundled libraries' too, holds both its code and what
# link-time optimisation needs: the program's own link optimises it with the
# Qt it uses, while the tests link the code as it is, in seconds. (Qt's -ltcg
# makes its bundled libraries for link-time optimisation alone.)
lto=(-DCMAKE_C_FLAGS="-flto=auto -ffat-lto-objects" -DCMAKE_CXX_FLAGS="-flto=auto -ffat-lto-objects")
# Our patches to Qt's source, applied over Debian's.
patches=("$here"/packaging/windows/qt-patches/*.patch)
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
key=$(printf '%s\n' "$version" "$compiler" "${options[@]}" "${lto[@]}" "$(cat cmake/mingw-w64.cmake)" \
    "$(cat "${patches[@]}")" | sha256sum | cut -c1-12)
prefix=$cache/$upstream-$key
made() {
    local build=${1:-}
    if [[ -n $build && -e $build/CMakeCache.txt ]] &&
        ! cat "$build"/CMakeFiles/*/CMakeSystem.cmake 2>/dev/null | grep -qF "$prefix/"; then
        rm -rf "$build"
    fi
    echo "$prefix"
}
if [[ -e $prefix/.complete ]]; then
    made "$@"
    exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [[ -e $prefix/.complete ]]; then
    made "$@"
    exit 0
fi

# The source, as Debian ships it (its patches applied), from the archive this
# system's apt uses, with deb-src entries of its own beside them.
src=$cache/src/qt6-base-$version
if [[ ! -e $src/.complete ]]; then
    apt=$cache/src/apt
    rm -rf "$apt" "$src"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$cache/src"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -e $f ]] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f"
    done >"$apt/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e $f ]] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
    done
    aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    echo "windows-qt.sh: fetching the source of qt6-base $version" >&2
    apt-get -qq "${aptopts[@]}" update >&2
    (cd "$apt" && apt-get -qq "${aptopts[@]}" source --download-only "qt6-base=$version" >&2)
    dpkg-source --no-check -x "$apt"/qt6-base_*.dsc "$src.new" >&2
    touch "$src.new/.complete"
    mv "$src.new" "$src"
    rm -rf "$apt"
fi

# The source as built: Debian's with our patches, made anew for each key.
build=$cache/build-$key
source=$cache/source-$key
rm -rf "$source"
cp -a "$src" "$source"
for patch in "${patches[@]}"; do
    patch -d "$source" -p1 --quiet <"$patch" >&2
done
new=$prefix.new
rm -rf "$build" "$new"
mkdir -p "$build"
echo "windows-qt.sh: building Qt $upstream for Windows in $build" >&2
(
    cd "$build"
    "$source/configure" -prefix "$new" "${options[@]}" -- "${lto[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake" >configure.log 2>&1 ||
        { tail -40 configure.log >&2; exit 1; }
    cmake --build . --parallel "$(nproc)" >build.log 2>&1 || { tail -40 build.log >&2; exit 1; }
    cmake --install . >install.log 2>&1 || { tail -40 install.log >&2; exit 1; }
) || exit 1
touch "$new/.complete"
mv "$new" "$prefix"
rm -rf "$build" "$source"
made "$@"
