#!/usr/bin/env bash
# Validates AppStream metainfo with appstreamcli, pedantic and offline:
#   scripts/validate-metainfo.sh validate FILE
#   scripts/validate-metainfo.sh validate-tree DIR
# Every error, warning and info fails; pedantic notes are only shown. One
# warning is let through: AppStream 1.0 asks for a homepage, and the project
# has none to name.
set -euo pipefail
(($# == 2)) || { echo "usage: $0 validate FILE | validate-tree DIR" >&2; exit 2; }

status=0
out=$(appstreamcli "$1" --no-net --pedantic --explain "$2" 2>&1) || status=$?
printf '%s\n' "$out"
if ! grep -qE '^(✔|✘)? *Validation (was successful|failed)' <<<"$out"; then
    echo "validate-metainfo.sh: appstreamcli gave no verdict (exit status $status)" >&2
    exit 1
fi
findings=$(grep -E '^[EWI]: ' <<<"$out" | grep -vE '^W: [^ ]+: url-homepage-missing$' || true)
if [[ -n $findings ]]; then
    echo "validate-metainfo.sh: findings other than the missing homepage:" >&2
    printf '%s\n' "$findings" >&2
    exit 1
fi
