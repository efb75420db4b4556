#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak: a few hundred changes through `Vorelt --next` sent to a running instance, with the
# thumbnail browser opened now and then, printing the instance's resident memory and open
# descriptors as it goes. Not a CI test: look at the trend (both should level off, not climb).
# Runs in a private HOME on a private Xvfb; the pictures are made here (ImageMagick).
# Usage: bench/soak-browse.sh [BUILD_DIR] [CHANGES] [BROWSE_EVERY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
changes=${2:-300}
browse_every=${3:-25}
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
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
for i in $(seq 1 40); do
    convert -size 1600x1200 "plasma:" -quality 85 "$HOME/Pictures/p$i.jpg" 2>/dev/null \
        || convert -size 1600x1200 "xc:rgb($((i * 6)),90,$((255 - i * 6)))" "$HOME/Pictures/p$i.jpg"
done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1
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
        sleep 1
        report "$n"
    fi
    kill -0 "$vorelt_pid" 2>/dev/null || { echo "soak: Vorelt ended after $n changes" >&2; exit 1; }
done
report "$changes"
echo "soak: $failed of $changes requests were not taken"
