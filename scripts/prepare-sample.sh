#!/usr/bin/env bash
# Makes the sample content (database, pictures, music, profile file) once;
# a later run finds it and does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/orvane-sample ]; then
  build/orvane-sample --if-missing
fi
