# SPDX-License-Identifier: MIT
# Sourced by the tray benchmarks: a throw-away profile, a private X server and the trayer tray
# host, all gone when the script ends.
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-bench.XXXXXX")
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/home/.config XDG_DATA_HOME=$sandbox/home/.local/share
export XDG_CACHE_HOME=$sandbox/home/.cache XDG_RUNTIME_DIR=$sandbox/runtime
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb VORELT_DESKTOP_BACKEND=x11

n=
for d in $(seq 200 260); do
    [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] && continue
    n=$d; break
done
[ -n "$n" ] || { echo "ui-bench: no free display" >&2; exit 1; }
Xvfb :$n -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n
trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 \
       --transparent false --expand false >/dev/null 2>&1 &
trayer=$!
trap 'kill $trayer $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$sandbox"' EXIT
sleep 0.5
