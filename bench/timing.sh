# SPDX-License-Identifier: MIT
# Shared by the benchmark scripts (sourced): wall times in milliseconds, medians and ratios.
now_ns() { date +%s%N; }
# The median of the numbers on standard input, one a line (the lower middle one of an even
# count).
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Wall time of one run of a command, output discarded.
wall() {
    local start end
    start=$(now_ns); "$@" > /dev/null; end=$(now_ns)
    awk -v ns=$(( end - start )) 'BEGIN { printf "%.2f\n", ns / 1e6 }'
}
