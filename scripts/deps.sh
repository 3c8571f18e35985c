#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing.
#   scripts/deps.sh build|test|run|fuzz|bench|package ...
set -euo pipefail

declare -A GROUP
GROUP[build]="cmake g++ make ninja-build pkg-config qt6-base-dev libgl-dev libxcb1-dev"
GROUP[run]="qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core"
GROUP[test]="qt6-wayland xvfb xauth x11-xserver-utils x11-utils openbox xdotool imagemagick dbus-x11 at-spi2-core python3-pyatspi python3-pil desktop-file-utils appstream orca speech-dispatcher procps libglib2.0-bin"
GROUP[fuzz]="clang libclang-rt-14-dev llvm-14"
GROUP[bench]="libbenchmark-dev time"
GROUP[package]="dpkg-dev strace lintian man-db"

wanted=()
for group in "$@"; do
    [[ -n "${GROUP[$group]+x}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
    read -ra pkgs <<<"${GROUP[$group]}"
    wanted+=("${pkgs[@]}")
done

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
apt_get=(apt-get -o "DPkg::Lock::Timeout=$lock_wait")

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
