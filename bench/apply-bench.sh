#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Applying JPEGs with "cover" on private Xvfbs of 1920 x 1080 and 3840 x 2160, side by side in
# one run:
#   - `vorelt-bench apply` against `feh --bg-fill` as whole processes (wall time, peak memory);
#   - the apply inside the process against the band-decode floor (`vorelt-bench jpegfloor`:
#     plain libjpeg at the same scale decoding only the shown rows and columns);
#   - the peak memory of the apply above the process's size when it started;
#   - instruction counts (callgrind) beside the wall times, when valgrind is there.
# Pictures: photo-like 6000 x 4000 and 6000 x 3999 (a dimension x M not a multiple of 8),
# one of the screen's own size (shown as it is) and an 8000 x 2000 panorama, quality 90,
# baseline. The commands of both screens run in a shuffled order each round; medians are
# printed with the ratios, and each ratio of one round's pair also as its median with the
# lowest and highest round (the spread).
# Usage: bench/apply-bench.sh [BUILD_DIR] [ROUNDS]   (VORELT_BENCH_CALLGRIND=0: no counts;
# VORELT_BENCH_SCREENS="3840x2160": only the screens named)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rounds=${2:-11}
bench=$build/bin/vorelt-bench
. "$top/bench/timing.sh"
for cmd in Xvfb feh convert shuf /usr/bin/time; do
    command -v "$cmd" >/dev/null || { echo "apply-bench: $cmd is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "apply-bench: $bench is missing (build the vorelt-bench target)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-apply-bench.XXXXXX")
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

pictures=${VORELT_BENCH_PICTURES:-$work/pictures}
mkdir -p "$pictures"
make_picture() { # NAME: the picture file, made once
    local file=$pictures/$1.jpg
    [ -f "$file" ] && return
    echo "apply-bench: making $1.jpg" >&2
    case $1 in
        6000x4000) convert -size 6000x4000 -seed 7 plasma:fractal -quality 90 -interlace none "$file" ;;
        6000x3999) make_picture 6000x4000
                   convert "$pictures/6000x4000.jpg" -crop 6000x3999+0+0 +repage -quality 90 -interlace none "$file" ;;
        1920x1080|3840x2160)
                   make_picture 6000x4000
                   convert "$pictures/6000x4000.jpg" -resize "$1^" -gravity center -extent "$1" -quality 90 -interlace none "$file" ;;
        8000x2000) convert -size 8000x2000 -seed 11 plasma:fractal -quality 90 -interlace none "$file" ;;
    esac
}
read -r -a screens <<<"${VORELT_BENCH_SCREENS:-1920x1080 3840x2160}"
sizes_for() { echo 6000x4000 6000x3999 "$1" 8000x2000; } # SCREEN: the pictures applied on it
for screen in "${screens[@]}"; do
    for size in $(sizes_for "$screen"); do make_picture "$size"; done
done

# An Xvfb per screen size; each picks a free display itself and tells which one.
declare -A displays
for screen in "${screens[@]}"; do
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp >"$work/xvfb-$screen.log" 2>&1 &
    xvfb_pid="$xvfb_pid $!"
    read -r -t 10 display <&3 || { echo "apply-bench: Xvfb ($screen) did not start" >&2; exit 1; }
    displays[$screen]=:$display
    exec 3<&-
done

# A sandbox profile with fitting on, "cover".
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Vorelt" "$XDG_DATA_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf '[Settings]\nFitToScreen=Yes\nProportionalFit=Yes\nFitMode=1\n' >"$XDG_CONFIG_HOME/Vorelt/Vorelt.ini"
export VORELT_DESKTOP_BACKEND=x11 QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS

# measure FILE COMMAND...: appends "ms kb" of one run to FILE (wall time to a tenth of a
# millisecond: time's own clock has only hundredths of a second); the command's output is
# kept in $work/out.txt.
measure() {
    local into=$1 start end; shift
    start=$(now_ns)
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 \
        || { echo "apply-bench: $* failed:" >&2; cat "$work/out.txt" >&2; exit 1; }
    end=$(now_ns)
    awk -F': ' -v ns=$((end - start)) '/Maximum resident set size/ { kb = $2 }
                END { printf "%.1f %d\n", ns / 1e6, kb }' "$work/time.txt" >>"$into"
}
value() { sed -n "s/^$1=//p" "$work/out.txt"; } # a "name=value" line of the last output

run() { # SCREEN SIZE COMMAND-NAME
    local picture=$pictures/$2.jpg d=$work/$1/$2
    mkdir -p "$d"
    export DISPLAY=${displays[$1]}
    case $3 in
        feh) measure "$d/feh" feh --no-fehbg --bg-fill "$picture" ;;
        apply) measure "$d/vorelt" "$bench" apply "$picture"
               value apply_ms >>"$d/apply_ms"; value peak_above_start_kb >>"$d/above_kb" ;;
        floor) measure "$d/floor" "$bench" jpegfloor "$picture" "$1"
               value floor_ms >>"$d/floor_ms"; value scale >"$d/scale" ;;
    esac
}

for _ in $(seq 1 "$rounds"); do
    for screen in "${screens[@]}"; do
        for size in $(sizes_for "$screen"); do
            for name in feh apply floor; do echo "$screen $size $name"; done
        done
    done | shuf >"$work/order"
    while read -r screen size name; do run "$screen" "$size" "$name"; done <"$work/order"
done

count() { # instructions of a command; with function names (blank-separated), only inside them
    local toggle=() name -
    set -f # the names are patterns for valgrind, not for the shell
    for name in $1; do toggle+=(--toggle-collect="$name"); done
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "${toggle[@]}" "$@" 2>&1 >/dev/null \
        | awk '/Collected :/ { print $NF }'
}

# The median of the numbers on standard input with the lowest and highest: "median (low-high)".
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
# Ratios of two files' first columns, line by line (one round each).
paired() { paste -d' ' <(cut -d' ' -f1 "$1") <(cut -d' ' -f1 "$2") | awk '{ printf "%.4f\n", $1 / $2 }'; }

echo "rounds=$rounds fit=cover"
for screen in "${screens[@]}"; do
  export DISPLAY=${displays[$screen]}
  echo "screen=$screen"
  for size in $(sizes_for "$screen"); do
    d=$work/$screen/$size picture=$pictures/$size.jpg
    feh_ms=$(cut -d' ' -f1 "$d/feh" | median)
    vorelt_ms=$(cut -d' ' -f1 "$d/vorelt" | median)
    feh_kb=$(cut -d' ' -f2 "$d/feh" | sort -n | tail -n 1)
    vorelt_kb=$(cut -d' ' -f2 "$d/vorelt" | sort -n | tail -n 1)
    apply_ms=$(median <"$d/apply_ms")
    floor_ms=$(median <"$d/floor_ms")
    above_kb=$(sort -n "$d/above_kb" | tail -n 1)
    # Ratios within one round (both commands ran close together), then their median and
    # spread: steadier than the ratio of medians when the machine's load changes between rounds.
    echo "[$screen $size] decode scale $(cat "$d/scale")"
    echo "  process: vorelt_ms=$vorelt_ms feh_ms=$feh_ms time_ratio=$(ratio "$vorelt_ms" "$feh_ms") round_ratio=$(paired "$d/vorelt" "$d/feh" | spread)"
    echo "  peak: vorelt_kb=$vorelt_kb feh_kb=$feh_kb memory_ratio=$(ratio "$vorelt_kb" "$feh_kb") apply_above_start_kb=$above_kb"
    echo "  in process: apply_ms=$apply_ms floor_ms=$floor_ms floor_ratio=$(ratio "$apply_ms" "$floor_ms") round_ratio=$(paired "$d/apply_ms" "$d/floor_ms" | spread)"
    # Wall time on a shared machine is noisy; instruction counts repeat exactly.
    if [ "${VORELT_BENCH_CALLGRIND:-1}" != 0 ] && command -v valgrind >/dev/null; then
        feh_ins=$(count "" feh --no-fehbg --bg-fill "$picture")
        vorelt_ins=$(count "" "$bench" apply "$picture")
        # The decoding runs on a worker thread of its own.
        apply_ins=$(count '*ApplyWallpaper* *FittedJpegStream::Decode*' "$bench" apply "$picture")
        floor_ins=$(count '*JpegFloor*' "$bench" jpegfloor "$picture" "$screen")
        echo "  instructions: vorelt=$vorelt_ins feh=$feh_ins ratio=$(ratio "$vorelt_ins" "$feh_ins")"
        echo "  instructions in process: apply=$apply_ins floor=$floor_ins ratio=$(ratio "$apply_ins" "$floor_ins")"
    fi
  done
done
