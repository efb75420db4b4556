#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the archive library: extracting a ~50 MB -lh5- archive through libunlha32 next to
# Debian's `lhasa e` on the same file, and listing a 5,000-member archive.
# Goals: extraction at most 1.1 x lhasa; listing under 50 ms.
#   VORELT_BENCH_BUILD  build folder (default build-bench); RUNS (default 5)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VORELT_BENCH_BUILD:-$top/build-bench}
runs=${RUNS:-5}
data=$build/unlha-bench-data

# jlha (jlha-utils) writes -lh5- archives; lhasa is the reference extractor.
if ! command -v jlha >/dev/null || ! command -v lhasa >/dev/null; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends jlha-utils lhasa
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORELT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vorelt-bench unlha32 -j"$(nproc)"

if [ ! -f "$data/big.lzh" ] || [ ! -f "$data/many.lzh" ]; then
    rm -rf "$data" && mkdir -p "$data/big" "$data/many"
    # Half text that LH5 codes mostly as literals, half with long repeats: both decoder paths.
    for i in $(seq -w 1 14); do
        base64 -w 76 < <(head -c 3000000 /dev/urandom) > "$data/big/noise$i.jpg"
    done
    for i in $(seq -w 1 10); do
        (seq "$i" 3 2000000 || true) | head -c 4000000 > "$data/big/lines$i.bmp"
    done
    (cd "$data/big" && jlha c ../big.lzh ./* >/dev/null)
    for i in $(seq -w 1 5000); do
        printf 'picture %s\n' "$i" > "$data/many/p$i.jpg"
    done
    (cd "$data/many" && jlha c ../many.lzh ./* >/dev/null)
    rm -rf "$data/big" "$data/many"
fi
ls -l "$data/big.lzh" "$data/many.lzh" | awk '{print $5, $9}'
lhasa v "$data/big.lzh" | tail -n 1
QT_QPA_PLATFORM=offscreen "$build/bin/vorelt-bench" unlha "$data/big.lzh" "$data/many.lzh" "$runs"
