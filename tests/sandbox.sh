#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one test in a sandbox profile: a fresh HOME with its own XDG folders, so no test ever
# reads or writes a real user's settings, pictures or wallpaper.
# Usage: sandbox.sh OUTPUT_DIR COMMAND [ARGS...]
# VORELT_SANDBOX_HOME (for the README's screenshots, scripts/screenshots.sh): the profile is
# that folder under /home instead, as a user's would read, on an empty /home of the test's own
# (a private mount namespace: needs root; the real /home is neither seen nor touched).
set -u
out=$1; shift
if [ -n "${VORELT_SANDBOX_HOME:-}" ] && [ -z "${VORELT_SANDBOX_PRIVATE:-}" ]; then
    case $VORELT_SANDBOX_HOME in
    /home/?*) ;;
    *) echo "sandbox: VORELT_SANDBOX_HOME must be /home/<name>" >&2; exit 2 ;;
    esac
    VORELT_SANDBOX_PRIVATE=1 exec unshare --mount --propagation private "$0" "$out" "$@"
fi
mkdir -p "$out"
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-test.XXXXXX")
export HOME=$sandbox/home
if [ -n "${VORELT_SANDBOX_PRIVATE:-}" ]; then
    mount -t tmpfs -o mode=0755 vorelt-home /home || exit 1
    export HOME=$VORELT_SANDBOX_HOME
fi
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$sandbox/runtime
export VORELT_TEST_OUTPUT=$out
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY SWAYSOCK
# Sandboxes of a test that failed are kept for a look; passing ones are removed.
"$@" > >(tee "$out/output.txt") 2>&1
rc=$?
wait
if [ $rc -eq 0 ]; then rm -rf "$sandbox"; else echo "sandbox kept: $sandbox" >&2; fi
exit $rc
