#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Thumbnail benchmark, side by side in one run:
#  1. 80 x 60 thumbnails of 200 JPEGs of 6000 x 4000 and of 200 of 1920 x 1080: vorelt-bench
#     thumbs on one and on two workers against djpeg -scale 1/8 run one file after another,
#     vipsthumbnail and ImageMagick's convert -thumbnail (with its jpeg:size hint);
#  2. the first screen (150 thumbnails) read from the .TMN cache against ImageMagick reading
#     the same files;
#  3. the browser opened on 20,000 pictures at 1280 x 1024 (Xvfb): list, first screen, every
#     page scrolled through, memory per thumbnail loaded.
# Usage: bench/thumbs-bench.sh [BUILD_DIR] [ROUNDS]   (default: build, 3)
set -eu
build=${1:-build}
rounds=${2:-3}
bench=$(cd "$(dirname "$build/bin/vorelt-bench")" && pwd)/vorelt-bench
[ -x "$bench" ] || { echo "no $bench: build the vorelt-bench target first" >&2; exit 2; }
for cmd in djpeg vipsthumbnail Xvfb; do
    command -v "$cmd" > /dev/null || { echo "$cmd is missing (scripts/setup-deps.sh)" >&2; exit 2; }
done
# The real ImageMagick, not a wrapper in front of it.
magick=/usr/bin/convert
[ -x "$magick" ] || magick=$(command -v convert)

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-thumbs-bench.XXXXXX")
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_DATA_HOME=$work/home/data \
    XDG_CONFIG_HOME=$work/home/config QT_QPA_PLATFORM=offscreen

now_ns() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Pictures per second of a command over `count` pictures, best of the rounds.
rate() {
    local count=$1 best=0 start end r
    shift
    for _ in $(seq "$rounds"); do
        start=$(now_ns); "$@" > /dev/null 2>&1; end=$(now_ns)
        r=$(awk -v n="$count" -v ns=$(( end - start )) 'BEGIN { printf "%.1f", n / (ns / 1e9) }')
        best=$(awk -v a="$best" -v b="$r" 'BEGIN { print (b > a ? b : a) }')
    done
    echo "$best"
}

# Ten different pictures (smooth shapes with some grain, as photographs have), each linked
# 20 times: 200 files with the contents of real decodes.
make_set() {
    local dir=$1 size=$2
    mkdir -p "$dir"
    for i in $(seq 0 9); do
        "$magick" -seed "$i" -size 600x400 "plasma:fractal" -attenuate 0.4 +noise Gaussian \
            -resize "$size!" -quality 90 "$dir/src$i.jpg"
    done
    for i in $(seq 0 199); do ln "$dir/src$(( i % 10 )).jpg" "$dir/p$(printf %03d "$i").jpg"; done
    rm "$dir"/src*.jpg
}

vorelt1() { "$bench" thumbs "$1" --workers 1; }
vorelt2() { "$bench" thumbs "$1" --workers 2; }
djpeg_each() { for f in "$1"/*.jpg; do djpeg -scale 1/8 "$f" > /dev/null; done; }
vips_all() { rm -rf "$work/vips"; mkdir "$work/vips"; vipsthumbnail "$1"/*.jpg -s '80x60!' -o "$work/vips/%s.ppm"; }
magick_each() {
    rm -rf "$work/im"; mkdir "$work/im"
    for f in "$1"/*.jpg; do
        "$magick" -define jpeg:size=160x120 "$f" -thumbnail '80x60!' "bmp3:$work/im/$(basename "$f").bmp"
    done
}

for size in 6000x4000 1920x1080; do
    dir=$work/$size
    make_set "$dir" "$size"
    "$bench" thumbs "$dir" --workers 1 > /dev/null # warm the page cache
    one=$(rate 200 vorelt1 "$dir")
    two=$(rate 200 vorelt2 "$dir")
    dj=$(rate 200 djpeg_each "$dir")
    vi=$(rate 200 vips_all "$dir")
    im=$(rate 200 magick_each "$dir")
    echo "[$size, 200 JPEGs] thumbs/s: vorelt 1 worker $one, 2 workers $two, djpeg -scale 1/8 $dj, vipsthumbnail $vi, convert -thumbnail $im"
    echo "  ratios: 1 worker / djpeg $(ratio "$one" "$dj"), 2 workers / djpeg $(ratio "$two" "$dj"), 2 workers / vipsthumbnail $(ratio "$two" "$vi"), 2 workers / convert $(ratio "$two" "$im")"
done

# The cache: written once, then the first screen of 150 read back.
dir=$work/1920x1080
"$bench" thumbs "$dir" --cache > /dev/null
tmn() { ls "$dir"/*.TMN | head -n 150; }
cached() { "$bench" thumbs "$dir" --cache --first 150; }
magick_tmn() { "$magick" $(tmn | sed 's/^/bmp:/') null:; }
c=$(rate 150 cached)
m=$(rate 150 magick_tmn)
echo "[first screen, 150 .TMN] thumbs/s: vorelt $c, ImageMagick reading them $m, ratio $(ratio "$c" "$m")"

# 20,000 pictures of 640 x 480 (20 different ones, linked), the browser on an X server.
big=$work/20000
mkdir "$big"
for i in $(seq 0 19); do
    "$magick" -seed "$i" -size 640x480 "plasma:fractal" -quality 85 "$big/s$i.jpg"
done
for i in $(seq 0 19999); do ln "$big/s$(( i % 20 )).jpg" "$big/p$(printf %05d "$i").jpg"; done
rm "$big"/s*.jpg
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(tr -dc '0-9' < "$work/display") QT_QPA_PLATFORM=xcb
echo "[20,000 pictures, 1280 x 1024, cache off]"
"$bench" browser-open "$big" | sed 's/^/  /'
"$bench" thumbs "$big" --cache --first 200 > /dev/null
echo "[20,000 pictures, 1280 x 1024, cache on for the first screen]"
"$bench" browser-open "$big" | sed 's/^/  /' | grep -E 'cache=|list_ms|first_screen'
