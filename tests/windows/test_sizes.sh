#!/usr/bin/env bash
# What a Windows user downloads stays small: Zorvel.exe at most 12 MB, the
# setup wizard, the portable zip and the MSI at most 6 MB each.
#   test_sizes.sh DIST VERSION
set -euo pipefail
dist=$1 version=$2
status=0
check() {
    local file=$dist/$1 limit=$2 size
    size=$(stat -c %s "$file") || { status=1; return; }
    if ((size > limit * 1000000)); then
        echo "test_sizes: $1 is $size bytes, over $limit MB" >&2
        status=1
    else
        echo "$1: $size bytes (at most $limit MB)"
    fi
}
check Zorvel.exe 12
for file in "Zorvel-$version-setup.exe" "Zorvel-$version-windows-x64.zip" "Zorvel-$version-x64.msi"; do
    check "$file" 6
done
exit "$status"
