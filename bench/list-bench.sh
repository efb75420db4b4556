#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Listing benchmark: a folder of 20,000 matching pictures (and some other files), listed by
# vorelt-bench and by find | sort side by side in one run, plus the sort of 100,000 entries.
# Usage: bench/list-bench.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
bench=$build/bin/vorelt-bench
[ -x "$bench" ] || { echo "no $bench: build the vorelt-bench target first" >&2; exit 2; }
runs=11

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-list-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
dir=$work/pictures
mkdir "$dir" "$work/runtime"
chmod 700 "$work/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
# 20,000 pictures in shuffled creation order with scattered write times, some in capitals,
# and 2,000 files that do not match.
perl -e '
    my ($dir) = @ARGV; srand(42);
    my @n = (0 .. 19999);
    for my $i (reverse 1 .. $#n) { my $j = int(rand($i + 1)); @n[$i, $j] = @n[$j, $i]; }
    for my $i (@n) {
        my $name = sprintf("%s/%s%05d.%s", $dir, ($i % 3 ? "IMG_" : "photo-"), $i, ($i % 10 ? "jpg" : "JPG"));
        open(my $f, ">", $name) or die; close $f;
        my $t = 1000000000 + int(rand(700000000));
        utime($t, $t, $name);
    }
    for my $i (0 .. 1999) { open(my $f, ">", sprintf("%s/other%04d.png", $dir, $i)) or die; close $f; }
' "$dir"

. "$(dirname "$0")/timing.sh"
find_sort() { find "$dir" -maxdepth 1 -iname '*.jpg' | LC_ALL=C sort; }
list_name() { "$bench" list "$dir/" '*.jpg' 1; }
list_date() { "$bench" list "$dir/" '*.jpg' 2; }

# Same names in the same order as the byte order of find | sort.
if ! diff -q <(find "$dir" -maxdepth 1 -iname '*.jpg' -printf '%f\n' | LC_ALL=C sort) \
             <(list_name | sed '$d') > /dev/null; then
    echo "name order differs from find | sort" >&2; exit 1
fi
[ "$(list_date | sed '$d' | wc -l)" -eq 20000 ] || { echo "date order lost entries" >&2; exit 1; }

# The contenders take turns in every round, so a busy moment of the machine hits all alike.
find_sort > /dev/null; list_name > /dev/null; list_date > /dev/null
: > "$work/find" ; : > "$work/name" ; : > "$work/date" ; : > "$work/name_in" ; : > "$work/date_in"
for _ in $(seq $runs); do
    wall find_sort >> "$work/find"
    wall list_name >> "$work/name"
    wall list_date >> "$work/date"
    list_name | tail -n 1 | cut -d= -f2 >> "$work/name_in"
    list_date | tail -n 1 | cut -d= -f2 >> "$work/date_in"
done
find_wall=$(median < "$work/find")
name_wall=$(median < "$work/name")
date_wall=$(median < "$work/date")
name_in=$(median < "$work/name_in")
date_in=$(median < "$work/date_in")

echo "files=20000 (+2000 not matching), median of $runs runs"
echo "find_sort_ms=$find_wall"
echo "vorelt_list_name_process_ms=$name_wall ratio_to_find_sort=$(ratio "$name_wall" "$find_wall")"
echo "vorelt_list_name_ms=$name_in ratio_to_find_sort=$(ratio "$name_in" "$find_wall")"
echo "vorelt_list_date_process_ms=$date_wall ratio_to_name=$(ratio "$date_wall" "$name_wall")"
echo "vorelt_list_date_ms=$date_in ratio_to_name=$(ratio "$date_in" "$name_in")"
"$bench" sort 100000
