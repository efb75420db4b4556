#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak: a few hundred changes through `Vorelt --next` sent to a running instance, with the
# thumbnail browser opened now and then, printing the instance's resident memory and open
# descriptors as it goes. Not a CI test: look at the trend (both should level off, not climb).
# Runs in a private HOME on a private Xvfb; the pictures are made here (ImageMagick).
# Usage: bench/soak-browse.sh [BUILD_DIR] [CHANGES] [BROWSE_EVERY]
# The same knobs by environment: VORELT_SOAK_CHANGES, VORELT_SOAK_BROWSE_EVERY, and
# VORELT_SOAK_PICTURES (how many pictures the set has, default 40).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
changes=${2:-${VORELT_SOAK_CHANGES:-300}}
browse_every=${3:-${VORELT_SOAK_BROWSE_EVERY:-25}}
pictures=${VORELT_SOAK_PICTURES:-40}
vorelt=$build/bin/Vorelt
for cmd in Xvfb convert; do
    command -v "$cmd" >/dev/null || { echo "soak: $cmd is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done
[ -x "$vorelt" ] || { echo "soak: $vorelt is missing (build the Vorelt target)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-soak.XXXXXX")
xvfb_pid=
vorelt_pid=
cleanup() {
    [ -n "$vorelt_pid" ] && kill "$vorelt_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb VORELT_DESKTOP_BACKEND=x11
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME/Vorelt" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# One picture made with ImageMagick, the others copies under new names: the program decodes
# each one again all the same, and making 40 takes a minute otherwise.
convert -size 1600x1200 "plasma:" -quality 85 "$HOME/Pictures/p1.jpg" 2>/dev/null \
    || convert -size 1600x1200 "xc:rgb(30,90,200)" "$HOME/Pictures/p1.jpg"
for i in $(seq 2 "$pictures"); do
    cp "$HOME/Pictures/p1.jpg" "$HOME/Pictures/p$i.jpg"
done
# The pictures' folder as the one file set, not a first run (which would show the main window
# and have no set): name order, the cache switched on by one cache file as a user would have.
cat >"$XDG_CONFIG_HOME/Vorelt/Vorelt.ini" <<INI
[FileSets]
CurrentSet=1
DefaultOrder1=1
NumSets=1
SetName1=soak
SetSpec1=$HOME/Pictures/*.jpg

[Settings]
Order=1
Startup=No
INI
: >"$HOME/Pictures/p1.TMN"

display=
for d in $(seq 190 260); do
    [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] && continue
    display=:$d; break
done
[ -n "$display" ] || { echo "soak: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
"$vorelt" >/dev/null 2>&1 &
vorelt_pid=$!
for _ in $(seq 1 100); do
    [ -S "$XDG_RUNTIME_DIR/Vorelt.socket" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/Vorelt.socket" ] || { echo "soak: Vorelt did not start" >&2; exit 1; }

report() {
    local rss fds
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$vorelt_pid/status")
    fds=$(ls "/proc/$vorelt_pid/fd" | wc -l)
    printf '%6s changes  %8s kB resident  %5s descriptors\n' "$1" "$rss" "$fds"
}
echo "soak: $changes changes, the browser every $browse_every"
report 0
failed=0
for n in $(seq 1 "$changes"); do
    "$vorelt" --next >/dev/null 2>&1 || failed=$((failed + 1))
    if (( n % browse_every == 0 )); then
        "$vorelt" --browse >/dev/null 2>&1 || true
        sleep 2
        report "$n"
        # The main window shown closes the browser, as the user activating it would.
        "$vorelt" --show >/dev/null 2>&1 || true
    fi
    kill -0 "$vorelt_pid" 2>/dev/null || { echo "soak: Vorelt ended after $n changes" >&2; exit 1; }
done
report "$changes"
echo "soak: $failed of $changes requests were not taken"
echo "soak: $(ls "$HOME/Pictures"/*.TMN 2>/dev/null | wc -l) cache files, $(ls -A "$HOME/Pictures" | grep -c '^\.vorelt-' || true) temporary files left beside the pictures"
