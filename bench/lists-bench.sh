#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The file set editor's lists against ls, side by side in one run: a folder of 50,000 files
# in the file list, a folder of 5,000 subfolders in the folder list.
# Usage: bench/lists-bench.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
bench=$build/bin/vorelt-bench-lists
[ -x "$bench" ] || { echo "no $bench: build the vorelt-bench-lists target first" >&2; exit 2; }
runs=7

work=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-lists-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/folders" "$work/runtime"
chmod 700 "$work/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime RUNS=$runs
# 50,000 files: 45,000 pictures in three types and letter cases, 5,000 others; 5,000 folders.
perl -e '
    my ($files, $folders) = @ARGV; srand(7);
    my @ext = ("bmp", "JPG", "gif", "jpg", "BMP", "gif", "jpg", "bmp", "Gif", "txt");
    for my $i (0 .. 49999) {
        my $name = sprintf("%s/%s%05d.%s", $files, ($i % 3 ? "IMG_" : "写真-"), int(rand(100000)), $ext[$i % 10]);
        $name =~ s/\.(\w+)$/-$i.$1/;
        open(my $f, ">", $name) or die; close $f;
    }
    for my $i (0 .. 4999) { mkdir(sprintf("%s/folder %05d-%d", $folders, int(rand(100000)), $i)) or die; }
' "$work/files" "$work/folders"

. "$(dirname "$0")/timing.sh"

# The same entries: the pictures, and every folder.
[ "$("$bench" files "$work/files" | sed -n 's/^listed=//p')" -eq 45000 ] || { echo "file list lost entries" >&2; exit 1; }
[ "$("$bench" folders "$work/folders" | sed -n 's/^listed=//p')" -eq 5000 ] || { echo "folder list lost entries" >&2; exit 1; }

# Turn by turn in every round, so a busy moment of the machine hits both alike.
: > "$work/ls_files"; : > "$work/ls_folders"; : > "$work/v_files"; : > "$work/v_folders"
for _ in $(seq $runs); do
    wall ls -1 "$work/files" >> "$work/ls_files"
    "$bench" files "$work/files" | sed -n 's/^list_ms=//p' >> "$work/v_files"
    wall ls -1 "$work/folders" >> "$work/ls_folders"
    "$bench" folders "$work/folders" | sed -n 's/^list_ms=//p' >> "$work/v_folders"
done
ls_files=$(median < "$work/ls_files"); v_files=$(median < "$work/v_files")
ls_folders=$(median < "$work/ls_folders"); v_folders=$(median < "$work/v_folders")
echo "files=50000 (45000 matching), median of $runs rounds"
echo "ls_files_ms=$ls_files"
echo "file_list_ms=$v_files ratio_to_ls=$(ratio "$v_files" "$ls_files")"
echo "folders=5000"
echo "ls_folders_ms=$ls_folders"
echo "folder_list_ms=$v_folders ratio_to_ls=$(ratio "$v_folders" "$ls_folders")"
