#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzz the picture decode paths (PCX, WMF, BMP, TIFF, JPEG) with libFuzzer.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]    (default 600 s, all five)
# Builds fuzz/ with clang into build-fuzz/, runs the targets one after the
# other on one core, seeds from tests/data/pictures/. Corpora grow in
# build-fuzz/corpus-<kind>/, crashes land in build-fuzz/artifacts-<kind>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_FUZZ_DIR:-$root/build-fuzz}
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pcx wmf bmp tiff jpeg)

"$root/scripts/install-deps.sh" fuzz

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

declare -A pattern=([pcx]='*.pcx' [wmf]='*.wmf' [bmp]='*.bmp' [tiff]='*.tif' [jpeg]='*.jpg')
for t in "${targets[@]}"; do
  corpus=$build/corpus-$t artifacts=$build/artifacts-$t
  mkdir -p "$corpus" "$artifacts"
  find "$root/tests/data/pictures" -name "${pattern[$t]}" -exec cp -n {} "$corpus/" \;
  echo "== fuzz_$t for $seconds s"
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
    "$build/fuzz_$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -malloc_limit_mb=1024 -max_len=65536 -artifact_prefix="$artifacts/" -print_final_stats=1 2>&1 \
    | grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|==.*ERROR|stat::|SUMMARY|.*Test unit written)' || true
  echo "corpus-$t: $(ls "$corpus" | wc -l) files; crashes: $(ls "$artifacts" | wc -l)"
done
