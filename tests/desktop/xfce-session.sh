#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test inside a real XFCE desktop: xfdesktop on the X server of tests/run-e2e.sh, on a
# private session bus (xfconfd starts on it by activation). Exits 77 (skipped) when the XFCE
# packages are missing. Usage: xfce-session.sh COMMAND [ARGS...]
set -u
for cmd in xfdesktop xfconf-query dbus-launch import; do
    if ! command -v "$cmd" >/dev/null; then
        echo "SKIP: $cmd is missing (packages xfdesktop4, xfconf, dbus-x11, imagemagick; scripts/setup-deps.sh installs them)"
        exit 77
    fi
done
eval "$(dbus-launch --sh-syntax)"
xfdesktop --sm-client-disable --disable-wm-check >"$VORELT_TEST_OUTPUT/xfdesktop.log" 2>&1 &
xfdesktop_pid=$!
cleanup() {
    kill "$xfdesktop_pid" 2>/dev/null
    wait "$xfdesktop_pid" 2>/dev/null
    kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
}
trap cleanup EXIT
# xfdesktop makes the properties of every monitor it draws once it is up.
for _ in $(seq 1 100); do
    xfconf-query -c xfce4-desktop -l 2>/dev/null | grep -q '/last-image$' && break
    sleep 0.1
done
if ! xfconf-query -c xfce4-desktop -l 2>/dev/null | grep -q '/last-image$'; then
    echo "xfce-session: xfdesktop did not come up" >&2
    exit 1
fi
export XDG_CURRENT_DESKTOP=XFCE
"$@"
