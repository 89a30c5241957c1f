#!/usr/bin/env bash
# Installs the Debian 12 packages Orvane builds, runs and tests with.
# Idempotent: does nothing when every package is present. Works as root or
# through sudo.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # windows, painting, pictures (TIFF and WebP plugins)
  qt6-base-dev qt6-image-formats-plugins
  # the show's input lock: keyboard and pointer held through Xlib
  libx11-dev libxkbcommon-dev
  # the program's own icons and bitmaps, drawn as SVG
  qt6-svg-dev
  # content database
  libsqlite3-dev sqlite3
  # music: wave and MIDI through FluidSynth with a General MIDI soundfont
  libsdl2-mixer-dev timgm6mb-soundfont
  # PCX and WMF pictures in the decoder helper; fonts for WMF text
  libgraphicsmagick++1-dev graphicsmagick fonts-urw-base35 libtiff-dev
  # password hashing
  libsodium-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs
  # fuzzing (clang's libFuzzer runtime)
  clang libclang-rt-14-dev
  # end-to-end checks under a real X server
  xvfb xauth xdotool imagemagick x11-utils x11-xserver-utils
  # drawing into a window XScreenSaver hands over
  libxcb1-dev
  # peers and hosts for measurements and desktop checks
  feh xscreensaver xss-lock chromium lintian python3
  # real camera photographs for the sample "Nature" collection
  mate-backgrounds
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
