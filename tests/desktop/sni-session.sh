#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test with a StatusNotifierItem host's watcher (tests/desktop/sni.py) on a private
# session bus, inside the X server of tests/run-e2e.sh: Qt then shows the tray icon as a
# D-Bus item, as on Wayland and on GNOME with the AppIndicator extension. Exits 77 (skipped)
# when python3-dbus is missing. Usage: sni-session.sh COMMAND [ARGS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if ! /usr/bin/python3 -c 'import dbus, dbus.mainloop.glib; from gi.repository import GLib' 2>/dev/null; then
    echo "SKIP: python3-dbus or python3-gi is missing (scripts/setup-deps.sh installs them)"
    exit 77
fi
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is missing (package dbus)"; exit 77; }
addressfile=$VORELT_TEST_OUTPUT/bus-address
rm -f "$addressfile" "$VORELT_TEST_OUTPUT/watcher.log"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$addressfile" \
    >"$VORELT_TEST_OUTPUT/dbus.log" 2>&1 &
bus_pid=$!
watcher_pid=
cleanup() {
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null
    kill "$bus_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [ -s "$addressfile" ] && break
    sleep 0.1
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$addressfile")
if [ -z "$DBUS_SESSION_BUS_ADDRESS" ]; then
    echo "sni-session: the session bus did not start" >&2
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 "$here/sni.py" watch >"$VORELT_TEST_OUTPUT/watcher.log" 2>&1 &
watcher_pid=$!
for _ in $(seq 1 100); do
    grep -q watching "$VORELT_TEST_OUTPUT/watcher.log" 2>/dev/null && break
    sleep 0.1
done
if ! grep -q watching "$VORELT_TEST_OUTPUT/watcher.log"; then
    echo "sni-session: the watcher did not start" >&2
    cat "$VORELT_TEST_OUTPUT/watcher.log" >&2
    exit 1
fi
export VORELT_SNI=$here/sni.py
"$@"
