# SPDX-License-Identifier: MIT
# Shared by the benchmark scripts (sourced): wall times in milliseconds, medians and ratios.
now_ns() { date +%s%N; }
# The median of the numbers on standard input, one a line ($runs of them).
median() { sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Wall time of one run of a command, output discarded.
wall() {
    local start end
    start=$(now_ns); "$@" > /dev/null; end=$(now_ns)
    awk -v ns=$(( end - start )) 'BEGIN { printf "%.2f\n", ns / 1e6 }'
}
