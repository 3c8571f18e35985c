#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all; prints one table.
#   bench/run.sh            RUNS=41 bench/run.sh   (start-ups per program, default 31)
# The window benchmarks run on a private virtual desktop (Xvfb, openbox); the
# start-up again under mutter.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build run test bench

build=$(cmake -DPRESET=bench -P scripts/preset-binary-dir.cmake)
runs=${RUNS:-31}
./scripts/configure.sh bench >/dev/null
cmake --build --preset bench >/dev/null

bin=$build/bench
out=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT

echo "Logic..." >&2
"$bin/bench_logic" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv >"$out/logic.csv" 2>/dev/null

echo "Message boxes with long texts..." >&2
QT_LOGGING_RULES="*.warning=false" "$bin/bench_msgbox" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$out/msgbox.csv" 2>/dev/null

echo "A field's text questions..." >&2
"$bin/bench_textunit" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv >"$out/textunit.csv" 2>/dev/null

echo "Start-up ($runs runs each, interleaved) and Run to repaint..." >&2
# A desktop without a screen reader: Qt's accessibility bridge stays off, as it
# does on most desktops.
scripts/with-desktop.sh env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON bash -c '
    "$1/bench_startup" "$1/firstframe_probe.so" "$2" zorvel="$3" floor="$1/floor" >"$4/startup-openbox"
    "$1/bench_repaint" 500 >"$4/repaint"
    "$1/bench_longfield" 200 3000 >"$4/longfield"
' _ "$bin" "$runs" "$build/Zorvel" "$out"
echo "Start-up under mutter ($runs runs each)..." >&2
ZORVEL_WM=mutter scripts/with-desktop.sh env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
    "$bin/bench_startup" "$bin/firstframe_probe.so" "$runs" zorvel="$build/Zorvel" floor="$bin/floor" \
    >"$out/startup-mutter"

# Median real time of a Google Benchmark run, in nanoseconds.
median_ns() {
    awk -F, -v name="\"$1_median\"" '$1 == name {
        f = $5 == "ns" ? 1 : $5 == "us" ? 1e3 : $5 == "ms" ? 1e6 : 1e9
        printf "%.3f", $3 * f }' "$out/${2:-logic}.csv"
}
run_ns=$(median_ns BM_Run)
short_ns=$(median_ns BM_RunLongDay/100000)
long_ns=$(median_ns BM_RunLongDay/1000000)
box_ns=$(median_ns BM_LongMessageBox/1000000 msgbox)
word_short=$(median_ns BM_WordAtEnd/100000 textunit)
word_long=$(median_ns BM_WordAtEnd/1000000 textunit)
read -r _ zms _ _ zkib _ _ zcpu zoff < <(grep '^zorvel ' "$out/startup-openbox")
read -r _ fms _ _ fkib _ _ fcpu foff < <(grep '^floor ' "$out/startup-openbox")
read -r _ zmms _ _ _ _ _ _ zmoff < <(grep '^zorvel ' "$out/startup-mutter")
read -r _ fmms _ _ _ _ _ _ fmoff < <(grep '^floor ' "$out/startup-mutter")
read -r rmed rp90 _ _ <"$out/repaint"

row() { printf '%-36s %12s %12s %7s %-26s %s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "yes" : "NO") }'; }

# What each character of the long day adds to one Run, at 100,002 and at
# 1,000,002 characters: both texts are larger than the processor's caches, so
# the ratio shows the growth of the cost, not the step out of the cache that
# lies between 10,000 and 100,000 characters.
short_per=$(awk -v t="$short_ns" -v r="$run_ns" 'BEGIN { printf "%.2f", (t - r) / 100000 }')
long_per=$(awk -v t="$long_ns" -v r="$run_ns" 'BEGIN { printf "%.2f", (t - r) / 1000000 }')
linear=$(ratio "$long_per" "$short_per")
startup=$(ratio "$zms" "$fms")
startup_mutter=$(ratio "$zmms" "$fmms")
memory=$(ratio "$zkib" "$fkib")
cpu=$(ratio "$zcpu" "$fcpu")

echo
echo "Zorvel benchmarks, $(date -u +%F), $runs start-ups each"
row "name" "value" "floor" "ratio" "target" "met?"
row "One Run's logic" "$(awk -v t="$run_ns" 'BEGIN { printf "%.2f us", t / 1e3 }')" "-" "-" \
    "< 5 us" "$(met "$run_ns" 5000)"
row "Each char, 1e6- vs 1e5-char day" "$long_per ns/ch" "$short_per ns/ch" "$linear" \
    "<= 1.5 x (linear)" "$(met "$linear" 1.5)"
row "Box with a 1e6-char text, up" "$(awk -v t="$box_ns" 'BEGIN { printf "%.1f ms", t / 1e6 }')" "-" "-" \
    "<= 500 ms" "$(met "$box_ns" 500e6)"
word_ratio=$(awk -v l="$word_long" -v s="$word_short" 'BEGIN { printf "%.3f", (l / 1e6) / (s / 1e5) }')
row "Word at the end, 1e6 chars" "$(awk -v t="$word_long" 'BEGIN { printf "%.2f ms", t / 1e6 }')" \
    "-" "-" "-" "-"
row "  each char, 1e6- vs 1e5-char text" "$(awk -v t="$word_long" 'BEGIN { printf "%.2f ns/ch", t / 1e6 }')" \
    "$(awk -v t="$word_short" 'BEGIN { printf "%.2f ns/ch", t / 1e5 }')" "$word_ratio" \
    "<= 1.5 x (linear)" "$(met "$word_ratio" 1.5)"
row "Start-up to the window up, openbox" "$zms ms" "$fms ms" "$startup" "<= 1.03 x floor" "$(met "$startup" 1.03)"
row "Start-up to the window up, mutter" "$zmms ms" "$fmms ms" "$startup_mutter" "<= 1.03 x floor" \
    "$(met "$startup_mutter" 1.03)"
row "  frame off the centre, openbox" "$zoff px" "$foff px" "-" "<= 1 px" "$(met "$zoff" 1)"
row "  frame off the centre, mutter" "$zmoff px" "$fmoff px" "-" "<= 1 px" "$(met "$zmoff" 1)"
row "Peak memory (max RSS)" "$zkib KiB" "$fkib KiB" "$memory" "<= 1.05 x floor" "$(met "$memory" 1.05)"
row "  start-up CPU time (all threads)" "$zcpu ms" "$fcpu ms" "$cpu" "-" "-"
# The start-up's steps, each start's own time for each, side by side.
echo "(start-up steps, median ms, the program / the floor:      openbox           mutter"
steps() { grep "^$1-steps " "$out/startup-$2" | cut -d' ' -f2-; }
paste <(printf '%s\n' "libraries loaded" "before Qt: limits, display probe" "Qt's application object" \
    "style, accessibility, the form" "native window, centring, map" "window manager frames, maps" \
    "first frame painted" "framed after the frame") \
    <(steps zorvel openbox | tr ' ' '\n') <(steps floor openbox | tr ' ' '\n') \
    <(steps zorvel mutter | tr ' ' '\n') <(steps floor mutter | tr ' ' '\n') |
    awk -F'\t' '{ printf "  %-34s %8s / %-8s %8s / %s\n", $1, $2, $3, $4, $5 }'
echo ")"
row "Run pressed to repainted picture" "$(awk -v t="$rmed" 'BEGIN { printf "%.2f ms", t / 1e3 }')" \
    "-" "-" "<= 16.7 ms (one frame)" "$(met "$rmed" 16700)"
echo "(repaint 90th percentile $(awk -v t="$rp90" 'BEGIN { printf "%.2f ms", t / 1e3 }'))"

# A date field with 10^3 to 10^7 characters: a key typed at the end of the
# text until it is painted, and the CPU the focused field takes while its
# cursor blinks.
grep -E '^[0-9]' "$out/longfield" >"$out/lengths"
while read -r chars key_us key_p90 idle _ _ _ _; do
    exp=$(awk -v n="$chars" 'BEGIN { printf "1e%d", int(log(n) / log(10) + 0.5) }')
    row "Keys in a field, $exp chars" "$(awk -v t="$key_us" 'BEGIN { printf "%.0f /s", 1e6 / t }')" "-" "-" \
        ">= 60 /s (a key a frame)" "$(met "$key_us" 16700)"
    row "  idle CPU, focused" "$idle %" "-" "-" "< 1 % of a core" "$(met "$idle" 1)"
done <"$out/lengths"
key_short=$(awk '$1 == 100000 { print $2 }' "$out/lengths")
key_long=$(awk '$1 == 10000000 { print $2 }' "$out/lengths")
key_ratio=$(ratio "$key_long" "$key_short")
row "Key at 1e7 vs 1e5 chars" "$key_long us" "$key_short us" "$key_ratio" "<= 1.5 x (flat)" "$(met "$key_ratio" 1.5)"
# Ctrl+Z and Ctrl+Shift+Z at 10^7 characters, after a run of typing (the
# slowest of 20), and the whole text deleted, brought back and deleted again
# (the slowest of 10), against a frame.
for step in undo redo delete-all undo-all redo-all; do
    read -r _ med p90 worst < <(grep "^$step " "$out/longfield")
    case $step in
    undo) name="Ctrl+Z, 1e7 chars" ;;
    redo) name="Ctrl+Shift+Z, 1e7 chars" ;;
    delete-all) name="All deleted, 1e7 chars" ;;
    undo-all) name="  Ctrl+Z, all back" ;;
    redo-all) name="  Ctrl+Shift+Z, all again" ;;
    esac
    row "$name" "$(awk -v t="$med" 'BEGIN { printf "%.2f ms", t / 1e3 }')" "-" "-" \
        "slowest <= 16.7 ms" "$(met "$worst" 16700)"
done
echo "(a field's resident memory in KiB, before / with the text / after clearing it:"
awk '{ printf "  %d chars: %d / %d / %d, paste %.1f ms, key 90th percentile %.2f ms\n", $1, $6, $7, $8, $5, $3 / 1e3 }' \
    "$out/lengths"
echo ")"
# Resident memory through a session with 10^7 characters: back near the start
# once the text has gone.
awk '$1 == "rss" { kib[$2] = $3; order[++n] = $2 }
    END {
        printf "(resident memory with 1e7 chars, KiB:"
        for (i = 1; i <= n; ++i) printf " %s %d%s", order[i], kib[order[i]], i < n ? "," : ""
        print ")"
    }' "$out/longfield"
start_kib=$(awk '$1 == "rss" && $2 == "start" { print $3 }' "$out/longfield")
end_kib=$(awk '$1 == "rss" && $2 == "undo-redo-after" { print $3 }' "$out/longfield")
row "Memory after a 1e7-char session" "$end_kib KiB" "$start_kib KiB" "$(ratio "$end_kib" "$start_kib")" \
    "<= 1.05 x before" "$(met "$(ratio "$end_kib" "$start_kib")" 1.05)"
