#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the sample generator's writer tests (PCX, WMF, MIDI, wave), which are
# built with the generator in tools/sample.
set -euo pipefail
exec "${ORVANE_BUILD_DIR:?}/test_sample"
