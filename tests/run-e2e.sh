#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one end-to-end test on a private X server: Xvfb (-noreset, so a wallpaper pixmap kept
# after a program exits stays) on a free display with the trayer tray host, in a sandbox
# profile. On failure a screenshot of the whole screen is saved next to the test's output.
# Usage: run-e2e.sh OUTPUT_DIR COMMAND [ARGS...]
# VORELT_E2E_SCREEN sets the screen (default 1280x1024x24); VORELT_E2E_XVFB_ARGS adds options
# of Xvfb's own (as "-extension MIT-SHM", a server that shares no memory).
set -u
out=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

for cmd in Xvfb trayer xdotool xwd convert; do
    command -v "$cmd" >/dev/null || { echo "run-e2e: $cmd is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done

# Xvfb picks a free display itself and reports its number (-displayfd), so tests started at
# the same moment never end up sharing one server.
displayfile=$out/display
rm -f "$displayfile"
# shellcheck disable=SC2086 # the extra options are words of their own
Xvfb -displayfd 3 -screen 0 ${VORELT_E2E_SCREEN:-1280x1024x24} -noreset -nolisten tcp ${VORELT_E2E_XVFB_ARGS:-} \
    3>"$displayfile" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
trayer_pid=
cleanup() {
    [ -n "$trayer_pid" ] && kill $trayer_pid 2>/dev/null
    kill $xvfb_pid 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && break
    kill -0 $xvfb_pid 2>/dev/null || break
    sleep 0.1
done
n=$(tr -dc '0-9' <"$displayfile" 2>/dev/null)
if [ -z "$n" ] || ! kill -0 $xvfb_pid 2>/dev/null; then
    echo "run-e2e: could not start Xvfb" >&2
    exit 1
fi
export DISPLAY=:$n

trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 \
       --transparent false --expand false >"$out/trayer.log" 2>&1 &
trayer_pid=$!


export VORELT_E2E=1
"$here/sandbox.sh" "$out" "$@"
rc=$?
if [ $rc -ne 0 ]; then
    xwd -root -silent 2>/dev/null | convert xwd:- "png:$out/failure-screen.png" 2>/dev/null \
        && echo "run-e2e: screenshot saved to $out/failure-screen.png" >&2
fi
exit $rc
