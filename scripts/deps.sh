#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing.
#   scripts/deps.sh build|test|run|fuzz|bench|package ...
set -euo pipefail

declare -A GROUP
GROUP[build]="cmake g++ make ninja-build pkg-config qt6-base-dev libgl-dev"
GROUP[run]="qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core"
GROUP[test]="xvfb xauth x11-xserver-utils x11-utils openbox xdotool imagemagick dbus-x11 at-spi2-core python3-pyatspi python3-pil desktop-file-utils appstream orca speech-dispatcher procps libglib2.0-bin"
GROUP[fuzz]="clang libclang-rt-14-dev llvm-14"
GROUP[bench]="libbenchmark-dev time"
GROUP[package]="dpkg-dev strace"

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
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
