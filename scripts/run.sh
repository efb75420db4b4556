#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vorelt and starts it on the current display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Vorelt needs a graphical desktop: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Run this command from a terminal inside your desktop session." >&2
    exit 1
fi

"$top/scripts/setup-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target Vorelt -j"$(nproc)"
exec "$top/build/bin/Vorelt"
