#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the thumbnail browser leaves behind in the tray program: Vorelt in the tray (private
# Xvfb, trayer) with a set of PICTURES pictures, its resident memory idle, with the browser
# open once every thumbnail is loaded, after the browser closes, and the same for a second
# opening. The goal: after closing, within 5 MB of the idle size before the browser opened.
# The browser is opened with `Vorelt --browse` and closed with `Vorelt --show`, both sent to the
# running instance (the main window shown closes the browser, as the user activating it would;
# the browser takes no Esc). The main window activated is what closes the browser, so openbox
# runs as the window manager. The main window stays shown then, so the idle size is taken with
# it shown too: the two sizes differ by what the browser left, not by a window.
# Usage: bench/browser-close-bench.sh [BUILD_DIR] [PICTURES]   (3,000 pictures by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
count=${2:-3000}
vorelt=$build/bin/Vorelt
for cmd in Xvfb trayer openbox convert xdotool; do
    command -v "$cmd" >/dev/null || { echo "browser-close-bench: $cmd is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done
[ -x "$vorelt" ] || { echo "browser-close-bench: $vorelt is missing (build the Vorelt target)" >&2; exit 1; }

. "$top/bench/traysandbox.sh"
vorelt_pid=
openbox --config-file /dev/null >/dev/null 2>&1 &
openbox=$!
trap 'kill $vorelt_pid $openbox $trayer $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$sandbox"' EXIT

# One picture made with ImageMagick, the others hard links under new names: each is decoded
# for its thumbnail all the same.
convert -size 1024x768 -seed 3 plasma:fractal -quality 85 "$HOME/Pictures/p0.jpg"
for i in $(seq 1 $((count - 1))); do ln "$HOME/Pictures/p0.jpg" "$HOME/Pictures/p$i.jpg"; done
mkdir -p "$XDG_CONFIG_HOME/Vorelt"
cat >"$XDG_CONFIG_HOME/Vorelt/Vorelt.ini" <<INI
[FileSets]
CurrentSet=1
DefaultOrder1=1
NumSets=1
SetName1=bench
SetSpec1=$HOME/Pictures/*.jpg

[Settings]
Order=1
Startup=No
INI

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$vorelt_pid/status"; }
# Waits until the resident size holds still for three seconds in a row (the thumbnails are
# all loaded, or the freeing after a close is over); gives up after LIMIT seconds.
settle() { # WHAT LIMIT
    local last=-1 same=0 now
    for _ in $(seq 1 "$2"); do
        sleep 1
        now=$(rss)
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -ge 3 ] && return 0
        else
            same=0 last=$now
        fi
    done
    echo "browser-close-bench: $1 did not settle in $2 s" >&2
    exit 1
}

"$vorelt" >/dev/null 2>&1 &
vorelt_pid=$!
for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/Vorelt.socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/Vorelt.socket" ] || { echo "browser-close-bench: Vorelt did not start" >&2; exit 1; }
"$vorelt" --show >/dev/null 2>&1
settle "the idle program" 30
idle=$(rss)
echo "pictures=$count"
echo "idle_kb=$idle"
for pass in first second; do
    "$vorelt" --browse >/dev/null 2>&1
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --name '壁紙の一覧' >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --onlyvisible --name '壁紙の一覧' >/dev/null 2>&1 \
        || { echo "browser-close-bench: the browser did not open ($pass opening)" >&2; exit 1; }
    settle "the browser ($pass opening)" 300
    echo "${pass}_open_kb=$(rss)"
    "$vorelt" --show >/dev/null 2>&1
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --name '壁紙の一覧' >/dev/null 2>&1 || break
        sleep 0.1
    done
    ! xdotool search --onlyvisible --name '壁紙の一覧' >/dev/null 2>&1 \
        || { echo "browser-close-bench: the browser did not close ($pass opening)" >&2; exit 1; }
    settle "the program after the browser closed ($pass)" 60
    closed=$(rss)
    echo "${pass}_close_kb=$closed above_idle_kb=$((closed - idle))"
done
