#!/usr/bin/env bash
# Builds the Debian package build/orvane_VERSION_ARCH.deb with CPack: the
# programs stripped, library dependencies worked out from the binaries, the
# sample content made at packaging time. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
cd build
rm -f orvane_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/orvane_*.deb
