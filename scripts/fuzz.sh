#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the archive library's libFuzzer target with clang in its own build folder and runs it
# for a bounded time over the test archives. Exits non-zero when the fuzzer finds a crash.
#   VORELT_FUZZ_SECONDS  run time (default 60)
#   VORELT_FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VORELT_FUZZ_BUILD:-$top/build-fuzz}
seconds=${VORELT_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORELT_BUILD_FUZZ=ON -DVORELT_BUILD_TESTS=OFF -DVORELT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target unlha32_fuzz -j"$(nproc)"

# The seeds stay untouched; what the fuzzer learns goes into the build folder.
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
mkdir -p "$corpus" "$artifacts"
echo "Fuzzing the archive library for ${seconds}s"
"$build/bin/unlha32_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$top/tests/unlha32/fixtures" 2>"$build/fuzz.log" || {
    status=$?
    tail -n 60 "$build/fuzz.log" >&2
    echo "fuzz: the archive library failed (see $build/fuzz.log, inputs in $artifacts)" >&2
    exit $status
}
grep -E '^(stat::number_of_executed_units|Done)' "$build/fuzz.log" || true
echo "fuzz: clean"
