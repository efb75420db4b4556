#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Splits the X server of tests/run-e2e.sh (started 3200 x 1080) into two RandR monitors of
# different sizes side by side: 1920 x 1080 on the left, primary (it takes over the output
# "screen", whose own whole-screen monitor would otherwise stay listed), and 1280 x 1024 on the
# right, the strip below it on no monitor. Usage: monitors-mixed-session.sh COMMAND...
set -u
command -v xrandr >/dev/null || { echo "monitors-mixed-session: xrandr is missing (package x11-xserver-utils)" >&2; exit 1; }
xrandr --setmonitor '*left' 1920/508x1080/286+0+0 screen || exit 1
xrandr --setmonitor right 1280/338x1024/271+1920+0 none || exit 1
xrandr --listmonitors
"$@"
