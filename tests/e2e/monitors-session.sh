#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Splits the X server of tests/run-e2e.sh (started 3840 x 1080) into two RandR monitors side
# by side, the left one primary (it takes over the output "screen", whose own whole-screen
# monitor would otherwise stay listed), then runs the test. Usage: monitors-session.sh COMMAND...
set -u
command -v xrandr >/dev/null || { echo "monitors-session: xrandr is missing (package x11-xserver-utils)" >&2; exit 1; }
xrandr --setmonitor '*left' 1920/508x1080/286+0+0 screen || exit 1
xrandr --setmonitor right 1920/508x1080/286+1920+0 none || exit 1
xrandr --listmonitors
"$@"
