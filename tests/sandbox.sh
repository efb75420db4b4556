#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one test in a sandbox profile: a fresh HOME with its own XDG folders, so no test ever
# reads or writes a real user's settings, pictures or wallpaper.
# Usage: sandbox.sh OUTPUT_DIR COMMAND [ARGS...]
set -u
out=$1; shift
mkdir -p "$out"
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-test.XXXXXX")
export HOME=$sandbox/home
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
