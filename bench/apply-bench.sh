#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Applying a 6000 x 4000 JPEG with "cover" on a 1920 x 1080 screen: vorelt-bench apply side
# by side with feh --bg-fill, on a private Xvfb, in turns, several rounds. Prints the median
# wall time and the largest peak memory (/usr/bin/time -v) of each and the ratios.
# Usage: bench/apply-bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-5}
bench=$build/bin/vorelt-bench
for cmd in Xvfb feh convert /usr/bin/time; do
    command -v "$cmd" >/dev/null || { echo "apply-bench: $cmd is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "apply-bench: $bench is missing (build the vorelt-bench target)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-apply-bench.XXXXXX")
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

picture=${VORELT_BENCH_PICTURE:-$work/photo.jpg}
if [ ! -f "$picture" ]; then
    echo "apply-bench: making a 6000x4000 JPEG (about 15 s)" >&2
    convert -size 6000x4000 -seed 7 plasma:fractal -quality 90 "$picture"
fi

# Xvfb picks a free display itself and tells which one.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&3 || { echo "apply-bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

# A sandbox profile with fitting on, "cover".
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Vorelt" "$XDG_DATA_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '[Settings]\nFitToScreen=Yes\nProportionalFit=Yes\nFitMode=1\n' >"$XDG_CONFIG_HOME/Vorelt/Vorelt.ini"
export VORELT_DESKTOP_BACKEND=x11 QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS

# measure NAME COMMAND...: appends "ms kb" of one run to $work/NAME
measure() {
    local name=$1; shift
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 \
        || { echo "apply-bench: $name failed:" >&2; cat "$work/out.txt" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; ms = s * 1000 }
                /Maximum resident set size/ { kb = $2 }
                END { printf "%d %d\n", ms, kb }' "$work/time.txt" >>"$work/$name"
}

for _ in $(seq 1 "$rounds"); do
    measure feh feh --no-fehbg --bg-fill "$picture"
    measure vorelt "$bench" apply "$picture"
    tail -n 1 "$work/out.txt" >>"$work/apply_ms"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
feh_ms=$(cut -d' ' -f1 "$work/feh" | median)
vorelt_ms=$(cut -d' ' -f1 "$work/vorelt" | median)
feh_kb=$(cut -d' ' -f2 "$work/feh" | sort -n | tail -n 1)
vorelt_kb=$(cut -d' ' -f2 "$work/vorelt" | sort -n | tail -n 1)
inner_ms=$(sed 's/apply_ms=//' "$work/apply_ms" | median)

echo "rounds=$rounds"
echo "feh_ms=$feh_ms"
echo "vorelt_ms=$vorelt_ms"
echo "vorelt_apply_ms=$inner_ms"
echo "feh_peak_kb=$feh_kb"
echo "vorelt_peak_kb=$vorelt_kb"
awk -v a="$vorelt_kb" -v b="$feh_kb" 'BEGIN { printf "memory_ratio=%.2f\n", a / b }'
# Wall time on a shared machine is noisy; instruction counts (callgrind) repeat exactly and
# give a second, steadier comparison of the same two commands.
if command -v valgrind >/dev/null; then
    count() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null \
            | awk '/Collected :/ { print $NF }'
    }
    feh_ins=$(count feh --no-fehbg --bg-fill "$picture")
    vorelt_ins=$(count "$bench" apply "$picture")
    echo "feh_instructions=$feh_ins"
    echo "vorelt_instructions=$vorelt_ins"
    awk -v a="$vorelt_ins" -v b="$feh_ins" 'BEGIN { printf "instruction_ratio=%.2f\n", a / b }'
fi
awk -v a="$vorelt_ms" -v b="$feh_ms" 'BEGIN { printf "time_ratio=%.2f\n", a / b }'
