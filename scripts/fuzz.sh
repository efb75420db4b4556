#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the archive library's libFuzzer target with clang in its own build folder and runs it
# for a bounded time over the test archives. Exits non-zero when the fuzzer finds a crash.
# The run is reproducible: a fixed seed and a fixed number of runs (about a minute here),
# with a time limit only as a safety net on a slow machine; a failure in CI fails again the same
# way on a developer's machine.
#   VORELT_FUZZ_RUNS     inputs to try (default 60000)
#   VORELT_FUZZ_SEED     seed (default 1)
#   VORELT_FUZZ_SECONDS  time limit (default 150)
#   VORELT_FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VORELT_FUZZ_BUILD:-$top/build-fuzz}
runs=${VORELT_FUZZ_RUNS:-60000}
seed=${VORELT_FUZZ_SEED:-1}
seconds=${VORELT_FUZZ_SECONDS:-150}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORELT_BUILD_FUZZ=ON -DVORELT_BUILD_TESTS=OFF -DVORELT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target unlha32_fuzz -j"$(nproc)"

# The seed archives stay untouched; what the fuzzer learns goes into the build folder.
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
# A fresh corpus each time, so the same seed explores the same way.
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
echo "Fuzzing the archive library: $runs inputs, seed $seed (at most ${seconds}s)"
"$build/bin/unlha32_fuzz" -seed="$seed" -runs="$runs" -max_total_time="$seconds" \
    -max_len=16384 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$top/tests/unlha32/fixtures" 2>"$build/fuzz.log" || {
    status=$?
    tail -n 60 "$build/fuzz.log" >&2
    echo "fuzz: the archive library failed (see $build/fuzz.log, inputs in $artifacts)" >&2
    exit $status
}
grep -E '^(stat::number_of_executed_units|Done)' "$build/fuzz.log" || true
echo "fuzz: clean"
