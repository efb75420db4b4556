#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang in their own build folder and runs each for a bounded
# time: the archive library (over the test archives) and the picture decoder (over small
# pictures). Exits non-zero when a fuzzer finds a crash.
# The run is reproducible: a fixed seed and a fixed number of runs per target (about half a
# minute each here), with a time limit only as a safety net on a slow machine; a failure in CI
# fails again the same way on a developer's machine.
#   VORELT_FUZZ_TARGETS  targets to run (default "archive picture")
#   VORELT_FUZZ_RUNS     inputs to try per target (default: 40000 archives, 30000 pictures)
#   VORELT_FUZZ_SEED     seed (default 1)
#   VORELT_FUZZ_SECONDS  time limit per target (default 90)
#   VORELT_FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VORELT_FUZZ_BUILD:-$top/build-fuzz}
targets=${VORELT_FUZZ_TARGETS:-archive picture}
seed=${VORELT_FUZZ_SEED:-1}
seconds=${VORELT_FUZZ_SECONDS:-90}

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORELT_BUILD_FUZZ=ON -DVORELT_BUILD_TESTS=OFF -DVORELT_BUILD_BENCH=OFF >/dev/null

# target name, executable, default runs, largest input, seed folder
run_target() {
    local name=$1 exe=$2 default_runs=$3 max_len=$4 seeds=$5
    local runs=${VORELT_FUZZ_RUNS:-$default_runs}
    cmake --build "$build" --target "$exe" -j"$(nproc)"
    # The seeds stay untouched; what the fuzzer learns goes into the build folder, fresh each
    # time, so the same seed explores the same way.
    local corpus=$build/fuzz-corpus-$name artifacts=$build/fuzz-artifacts-$name
    local log=$build/fuzz-$name.log
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    echo "Fuzzing the $name target: $runs inputs, seed $seed (at most ${seconds}s)"
    QT_LOGGING_RULES="qt.gui.imageio*=false" "$build/bin/$exe" -seed="$seed" -runs="$runs" -max_total_time="$seconds" \
        -max_len="$max_len" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$seeds" 2>"$log" || {
        status=$?
        tail -n 60 "$log" >&2
        echo "fuzz: the $name target failed (see $log, inputs in $artifacts)" >&2
        exit $status
    }
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|Done)' "$log" || true
}

for target in $targets; do
    case $target in
        archive) run_target archive unlha32_fuzz 40000 16384 "$top/tests/unlha32/fixtures" ;;
        picture) run_target picture picture_fuzz 30000 8192 "$top/tests/engine/fixtures" ;;
        *) echo "fuzz: unknown target $target" >&2; exit 2 ;;
    esac
done
echo "fuzz: clean"
