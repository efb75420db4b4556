#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vorelt with its tests and runs every test: unit, widget (offscreen), end-to-end
# (Xvfb + trayer) and a bounded fuzzing run of the archive library.
# VORELT_SANITIZE=address (AddressSanitizer + UndefinedBehaviorSanitizer) or thread
# (ThreadSanitizer) builds only the unit and widget tests, instrumented, into build-asan/ or
# build-tsan/ and runs those (without the fuzzing run); any report fails the run.
# Extra arguments go to ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${VORELT_SANITIZE:-}
jobs=$(nproc)

"$top/scripts/setup-deps.sh"
case $sanitize in
"")
    build=${VORELT_TEST_BUILD:-$top/build-test}
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORELT_SANITIZE= >/dev/null
    cmake --build "$build" -j"$jobs"
    ;;
address | thread)
    build=${VORELT_TEST_BUILD:-$top/build-${sanitize:0:1}san}
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORELT_SANITIZE="$sanitize" \
        -DVORELT_BUILD_BENCH=OFF >/dev/null
    # The end-to-end tests drive the plain program; here only what runs in-process.
    cmake --build "$build" -j"$jobs" --target tests-unit tests-widget
    [ $# -eq 0 ] && set -- -L 'unit|widget'
    ;;
*)
    echo "test.sh: VORELT_SANITIZE must be address, thread or empty, not '$sanitize'" >&2
    exit 2
    ;;
esac
(cd "$build" && ctest --output-on-failure -j"$jobs" "$@")
if [ -z "$sanitize" ] && [ -x "$top/scripts/fuzz.sh" ] && [ $# -eq 0 ]; then
    "$top/scripts/fuzz.sh"
fi
if [ -x "$top/scripts/package-check.sh" ] && [ $# -eq 0 ]; then
    "$top/scripts/package-check.sh"
fi
