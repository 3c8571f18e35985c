#!/usr/bin/env bash
# The command line: --help and --version each print one short text on stdout and
# end with status 0, with no display and nothing on stderr; anything else is
# ignored after one line on stderr (here the start then fails for want of a
# display, as it would without the argument).
#   tests/command_line.sh PROGRAM VERSION
set -uo pipefail
program=$1
version=$2
name=$(basename "$program")

failed=0
fail() {
    echo "FAIL ($1): $2"
    failed=1
}
# run ARGS...: sets out, err, status
run() {
    local errfile
    errfile=$(mktemp)
    out=$(env -i PATH=/usr/bin:/bin HOME="${HOME:-/tmp}" "$program" "$@" 2>"$errfile")
    status=$?
    err=$(<"$errfile")
    rm -f "$errfile"
}

# Arguments; what stdout begins with (its first line); how many lines it has at most.
cases=(
    "--help|Usage: $program|8"
    "--version|Zorvel $version|1"
    "--help --version|Usage: $program|8"
    "--version --help|Zorvel $version|1"
    "-qwindowtitle HELLO --version|Zorvel $version|1"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r args first most <<<"$entry"
    read -ra argv <<<"$args"
    run "${argv[@]}"
    lines=$(printf '%s\n' "$out" | wc -l)
    if [[ $status != 0 ]]; then
        fail "$args" "status $status"
    elif [[ -n $err ]]; then
        fail "$args" "stderr: $err"
    elif [[ $(head -n1 <<<"$out") != "$first" ]]; then
        fail "$args" "stdout begins '$(head -n1 <<<"$out")', not '$first'"
    elif ((lines > most)); then
        fail "$args" "$lines lines on stdout"
    else
        echo "ok ($args)"
    fi
done

# The help names both options.
run --help
for option in --help --version; do
    grep -q -- "^ *$option " <<<"$out" || fail "--help" "does not name $option"
done

# The line of an ignored command line, as the oracle words it.
oracle=$(dirname "$0")/oracle.json
ignored=$(/usr/bin/python3 - "$oracle" "$name" "$program" <<'EOF'
import json, sys
line = json.load(open(sys.argv[1], encoding="utf-8"))["stderr"]["options_ignored"]
print(line.replace("{name}", sys.argv[2]).replace("{path}", sys.argv[3]))
EOF
)
for args in "-qwindowtitle HELLO" "-reverse" "-platform offscreen" "-display :0" "-stylesheet /nonexistent" "file.txt" "-h"; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    first=$(head -n1 <<<"$err")
    second=$(sed -n 2p <<<"$err")
    # Qt's own options do nothing: -platform offscreen does not start a window
    # without a display, -display names none.
    if [[ $status != 1 || -n $out || $first != "$ignored" || $second != "$name: no display to show the window on."* ]]; then
        fail "$args" "status $status, stdout '$out', stderr: $err; expected first: $ignored (tests/oracle.json: stderr.options_ignored)"
    else
        echo "ok ($args ignored)"
    fi
done
exit $failed
