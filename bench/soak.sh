#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory that stays: Vorelt in the tray changing the wallpaper CHANGES times (a 1920 x 1080
# JPEG each, Vorelt --next), its resident memory at the start and every 50 changes, in a
# throw-away profile on a private X server.
# Usage: bench/soak.sh [BUILD_DIR] [CHANGES]   (default: build, 300)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
changes=${2:-300}
cmake --build "$build" --target Vorelt vorelt-bench -j"$(nproc)" >/dev/null

. "$top/bench/traysandbox.sh"

"$build/bin/vorelt-bench" ui-soak "$build/bin/Vorelt" "$changes"
