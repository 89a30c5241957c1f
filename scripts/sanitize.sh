#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and its unit tests with AddressSanitizer (with leak
# checking) and UndefinedBehaviorSanitizer into build-asan/, then runs the
# unit tests there. Any finding stops the test that made it and fails it.
#   scripts/sanitize.sh [CTEST ARGS...]      e.g. scripts/sanitize.sh -R Store
# Not part of ./test.sh: the build alone takes longer than the whole test run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_SANITIZE_DIR:-$root/build-asan}
"$root/scripts/install-deps.sh" test
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$(nproc)"
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen
# Leaks inside the system's font, GLib and X libraries are theirs, not ours.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest -L unit --output-on-failure -j"$(nproc)" --timeout 900 "$@"
