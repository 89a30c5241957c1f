#!/usr/bin/env bash
# Figures of the XScreenSaver mode under Xvfb (1920x1080), one "name: value"
# line each: CPU of the show inside XScreenSaver while nothing moves (a slide
# on screen, no change due), and memory and CPU of the preview pane of
# xscreensaver-settings with the default settings (slides changing). Needs
# the installed tree that the desktop checks make (build/e2e-install).
# Usage: scripts/desktop-figures.sh [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export ORVANE_BUILD_DIR="${ORVANE_BUILD_DIR:-$here/build}"
[ -x "$ORVANE_BUILD_DIR/e2e-install/bin/orvane" ] \
    || cmake --install "$ORVANE_BUILD_DIR" --prefix "$ORVANE_BUILD_DIR/e2e-install" >/dev/null
export FIGURE_SECONDS="${1:-30}" DESK_SCREEN=1920x1080x24
exec env ORVANE_E2E_INNER= bash "$here/scripts/desktop-figures.inner" 
