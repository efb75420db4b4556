#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One change with a picture per monitor on two 1920 x 1080 monitors (a 3840 x 1080 Xvfb split
# with `xrandr --setmonitor`) against the same change on one 1920 x 1080 Xvfb, with two
# different 6000 x 4000 JPEGs and "cover"; medians of ROUNDS runs each, in alternation, and
# their ratio (goal: at most 1.9).
# Usage: bench/monitors-bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-9}
bench=$build/bin/vorelt-bench
. "$top/bench/timing.sh"
for cmd in Xvfb xrandr convert; do
    command -v "$cmd" >/dev/null || { echo "monitors-bench: $cmd is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "monitors-bench: $bench is missing (build the vorelt-bench target)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-monitors-bench.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

convert -size 6000x4000 -seed 7 plasma:fractal -quality 90 "$work/a.jpg"
convert -size 6000x4000 -seed 8 plasma:fractal -quality 90 "$work/b.jpg"

started=
start_xvfb() { # SIZE: sets `started` to the display
    Xvfb -displayfd 4 -screen 0 "$1"x24 -noreset -nolisten tcp 4>"$work/fd-$1" >"$work/xvfb-$1.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/fd-$1" ] && break; sleep 0.1; done
    [ -s "$work/fd-$1" ] || { echo "monitors-bench: Xvfb $1 did not start" >&2; exit 1; }
    started=:$(head -n1 "$work/fd-$1")
}
start_xvfb 1920x1080; one=$started
start_xvfb 3840x1080; two=$started
DISPLAY=$two xrandr --setmonitor '*left' 1920/508x1080/286+0+0 screen >/dev/null
DISPLAY=$two xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime VORELT_DESKTOP_BACKEND=x11 QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/Vorelt" "$XDG_DATA_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '[Settings]\nFitToScreen=Yes\nProportionalFit=Yes\nFitMode=1\n' >"$XDG_CONFIG_HOME/Vorelt/Vorelt.ini"

figure() { # DISPLAY: change_ms of one run
    DISPLAY=$1 "$bench" monitors "$work/a.jpg" "$work/b.jpg" | sed -n 's/^change_ms=//p'
}
: >"$work/one"; : >"$work/two"
for _ in $(seq "$rounds"); do
    figure "$one" >>"$work/one"
    figure "$two" >>"$work/two"
done
m1=$(median <"$work/one"); m2=$(median <"$work/two")
spread() { sort -g "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
echo "one monitor: ${m1} ms (median of $rounds, spread $(spread "$work/one") ms)"
echo "two monitors: ${m2} ms (spread $(spread "$work/two") ms)"
# The decoding is most of the work and two pictures are twice that: the ratio holds only with
# the second core free (see the load average).
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "ratio=$(ratio "$m2" "$m1")"
