#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vorelt with its tests and runs every test: unit, widget (offscreen), end-to-end
# (Xvfb + trayer) and a bounded fuzzing run of the archive library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VORELT_TEST_BUILD:-$top/build-test}

"$top/scripts/setup-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@")
if [ -x "$top/scripts/fuzz.sh" ] && [ $# -eq 0 ]; then
    "$top/scripts/fuzz.sh"
fi
if [ -x "$top/scripts/package-check.sh" ] && [ $# -eq 0 ]; then
    "$top/scripts/package-check.sh"
fi
