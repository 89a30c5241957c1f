#!/usr/bin/env bash
# Installs what the tests need too, builds everything, prepares the sample
# content, then runs every test (unit, widget and end-to-end) through CTest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" test
"$here/scripts/build.sh"
"$here/scripts/prepare-sample.sh"
export SDL_AUDIODRIVER=dummy
cd "$here/build"
ctest --output-on-failure -j"$(nproc)" "$@"
