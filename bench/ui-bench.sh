#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tray benchmarks on a private X server with the trayer tray host, in a throw-away
# profile: Vorelt against a bare Qt tray program, side by side.
# Usage: bench/ui-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
cmake --build "$build" --target Vorelt vorelt-baretray vorelt-bench -j"$(nproc)" >/dev/null

. "$top/bench/traysandbox.sh"

"$build/bin/vorelt-bench" ui-tray "$build/bin/Vorelt" "$build/bin/vorelt-baretray" "$runs"
