#!/usr/bin/env bash
# Quick start: install what running needs, build the program, prepare the
# sample content and start Orvane with the given arguments (./run.sh /S runs
# the show).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" orvane orvane-decoder orvane-magick orvane-sample orvane_help
"$here/scripts/prepare-sample.sh"
exec "$here/build/orvane" "$@"
