#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test inside a real sway session: sway on its headless backend, started (with the
# test and the program) as an unprivileged user, since sway refuses to run as root. The
# program's tray icon sits in the tray host of tests/run-e2e.sh (its windows use X), while
# its wallpaper goes to sway through swaybg. Exits 77 (skipped) when the packages are missing.
# With a DESKTOP name, sway stands in for a compositor the program does not know: the session
# names that desktop and has no SWAYSOCK, and DISPLAY stays set as XWayland sets it.
# Usage: sway-session.sh TEST_EXECUTABLE PROGRAM_DIR [DESKTOP]
set -u
test_exe=$1
program_dir=$2
stand_in=${3:-}
output=${VORELT_TEST_OUTPUT:-.}
for cmd in sway swaybg grim setpriv; do
    if ! command -v "$cmd" >/dev/null; then
        echo "SKIP: $cmd is missing (packages sway, swaybg, grim; scripts/setup-deps.sh installs them)"
        exit 77
    fi
done
user=nobody
group=$(id -gn nobody)
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups)

# Everything the user needs lies in a folder of its own: it cannot read root's build tree.
box=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-sway.XXXXXX")
chmod 755 "$box"
mkdir -p "$box/bin" "$box/home/Pictures" "$box/out"
mkdir -m 0700 "$box/runtime"
cp "$test_exe" "$program_dir/Vorelt" "$box/bin/"
cp "$program_dir"/libunlha32.so* "$box/bin/" 2>/dev/null
cat >"$box/config" <<CONFIG
output HEADLESS-1 resolution 1280x720
xwayland disable
CONFIG
[ "$(id -u)" -eq 0 ] && chown -R "$user:$group" "$box"

export HOME=$box/home XDG_RUNTIME_DIR=$box/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
"${as_user[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$box/config" >"$box/out/sway.log" 2>&1 &
sway_pid=$!
cleanup() {
    # The program's last swaybg, whose id it keeps; it would end with sway anyway.
    swaybg=$(cat "$box"/runtime/*-swaybg.pid 2>/dev/null)
    [ -n "$swaybg" ] && kill "$swaybg" 2>/dev/null
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
    cp "$box"/out/* "$output/" 2>/dev/null
    rm -rf "$box"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    ls "$box"/runtime/wayland-? >/dev/null 2>&1 && ls "$box"/runtime/sway-ipc.*.sock >/dev/null 2>&1 && break
    sleep 0.1
done
socket=$(ls "$box"/runtime/wayland-? 2>/dev/null | head -n1)
if [ -z "$socket" ]; then
    echo "sway-session: sway did not come up" >&2
    cat "$box/out/sway.log" >&2
    exit 1
fi
export WAYLAND_DISPLAY=$(basename "$socket") XDG_SESSION_TYPE=wayland
if [ -n "$stand_in" ]; then
    unset SWAYSOCK
    export XDG_CURRENT_DESKTOP=$stand_in
else
    export SWAYSOCK=$(ls "$box"/runtime/sway-ipc.*.sock | head -n1)
    export XDG_CURRENT_DESKTOP=sway
fi
export VORELT_TEST_OUTPUT=$box/out VORELT_PROGRAM=$box/bin/Vorelt
"${as_user[@]}" "$box/bin/$(basename "$test_exe")"
