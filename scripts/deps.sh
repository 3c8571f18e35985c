#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing,
# on Debian 12 or 13.
#   scripts/deps.sh build|test|run|fuzz|bench|package|windows|root ...
#   scripts/deps.sh --list [--release 12|13] GROUP ...   (prints the names only)
set -euo pipefail

list=0
release=
while (($#)); do
    case $1 in
    --list) list=1 ;;
    --release) release=$2; shift ;;
    *) break ;;
    esac
    shift
done
if [[ -z $release ]]; then
    release=$(. /etc/os-release && echo "${VERSION_ID:-}")
    release=${release%%.*}
fi

# Liberation 2 is fonts-liberation2 on Debian 12 (fonts-liberation is still
# version 1 there); on 13 fonts-liberation is version 2 and the other name a
# transitional package.
if ((${release:-12} >= 13)); then liberation=fonts-liberation; else liberation=fonts-liberation2; fi

declare -A GROUP
GROUP[build]="cmake g++ make ninja-build pkg-config qt6-base-dev libgl-dev libxcb1-dev libxau-dev libx11-dev"
GROUP[run]="qt6-qpa-plugins $liberation fonts-dejavu-core"
# The Windows installers and resources checked from their sources (tests/windows-sources/):
# NSIS and wixl make them, msitools and icoutils read them back, MinGW's
# binutils and headers compile the resources.
GROUP[test]="binutils-mingw-w64-x86-64 mingw-w64-common nsis wixl msitools icoutils qt6-wayland xvfb xauth x11-xserver-utils x11-utils openbox mutter kwin-x11 kwin-style-breeze xfwm4 metacity icewm fluxbox twm xdotool imagemagick dbus-x11 at-spi2-core python3-pyatspi python3-pil desktop-file-utils appstream orca speech-dispatcher procps libglib2.0-bin locales"
# The unversioned names follow each release's default LLVM (14 on Debian 12, 19 on 13).
GROUP[fuzz]="clang libclang-rt-dev llvm"
GROUP[bench]="libbenchmark-dev time"
GROUP[package]="dpkg-dev strace lintian man-db"
# The Windows program: Qt for Windows made from Debian's own qt6-base source
# (dpkg-dev fetches it), the MinGW compilers, Wine to run and test it, NSIS for
# the setup wizard, wixl for the MSI (msitools reads its tables back, icoutils
# the executable's resources) and zip for the portable copy.
GROUP[windows]="g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis wixl msitools icoutils zip dpkg-dev xz-utils qt6-base-dev-tools"
# What scripts/test-root.sh needs on this machine to make and enter a root of
# another release.
GROUP[root]="mmdebstrap debian-archive-keyring util-linux"

wanted=()
for group in "$@"; do
    [[ -n "${GROUP[$group]+x}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
    read -ra pkgs <<<"${GROUP[$group]}"
    wanted+=("${pkgs[@]}")
done
if ((list)); then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=()
((EUID == 0)) || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another apt may hold the locks, as unattended upgrades often do on a fresh
# machine: wait for it, up to ZORVEL_APT_LOCK_WAIT seconds (default 10 minutes).
lock_wait=${ZORVEL_APT_LOCK_WAIT:-600}
apt_get=("$(cd "$(dirname "$0")" && pwd)/apt-get.sh")

# apt-get waits for the dpkg lock itself, but takes the package lists' lock
# without waiting; update is tried again while that lock is what stops it.
deadline=$((SECONDS + lock_wait))
waited=0
# Its message is read in English, whatever the user's language.
while ! out=$("${sudo[@]}" env LC_ALL=C "${apt_get[@]}" update -qq 2>&1); do
    if [[ $out != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
        printf '%s\n' "$out" >&2
        exit 1
    fi
    if ((waited++ == 0)); then
        echo "deps.sh: waiting for another apt to release the package lists" >&2
    fi
    sleep 2
done
if [[ -n $out ]]; then printf '%s\n' "$out" >&2; fi
"${sudo[@]}" "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
