#!/usr/bin/env bash
# Installs the Debian 12 packages Orvane needs. Idempotent: does nothing when
# every package is present. Works as root or through sudo.
#   install-deps.sh          what building and running need (./run.sh)
#   install-deps.sh test     that, and the tools only the tests use (./test.sh)
#   install-deps.sh fuzz     that, and clang's fuzzing runtime (scripts/fuzz.sh)
set -euo pipefail

RUN_PACKAGES=(
  # build (the build also configures the tests and benchmarks)
  cmake ninja-build g++ pkg-config ccache python3
  libgtest-dev libgmock-dev libbenchmark-dev
  # windows, painting, pictures (TIFF and WebP plugins); Wayland desktops
  qt6-base-dev qt6-image-formats-plugins qt6-wayland
  # the show's input lock: keyboard and pointer held through Xlib
  libx11-dev libxkbcommon-dev
  # drawing into a window XScreenSaver hands over
  libxcb1-dev
  # the program's own icons and bitmaps, drawn as SVG
  qt6-svg-dev
  # content database: an SQLite file, or a PostgreSQL server several screens share
  libsqlite3-dev libpq-dev
  # music: wave and MIDI through FluidSynth with a General MIDI soundfont
  libsdl2-mixer-dev timgm6mb-soundfont
  # PCX and WMF pictures in the decoder helper; fonts for WMF text
  libgraphicsmagick++1-dev graphicsmagick fonts-urw-base35 libtiff-dev
  # JPEG photos, decoded and shrunk row by row in the decoder helper
  libjpeg62-turbo-dev
  # password hashing
  libsodium-dev
  # photo metadata for folder collections: titles, creators, people, date taken
  libexiv2-dev
  # real camera photographs for the sample "Nature" collection
  mate-backgrounds
)

TEST_PACKAGES=(
  # reading and changing test databases; the decoder benchmark's baseline
  sqlite3 libjpeg-turbo-progs
  # a PostgreSQL server the store's tests start in a folder of their own
  postgresql
  # end-to-end checks under a real X server
  xvfb xauth xdotool imagemagick x11-utils x11-xserver-utils
  # peers and hosts for measurements and desktop checks
  feh xscreensaver xss-lock chromium lintian
  # a headless Wayland desktop: compositor, idle daemon, screenshots, keys
  sway swayidle grim wtype
  # writing photo metadata for the folder collection checks
  libimage-exiftool-perl
)

FUZZ_PACKAGES=(clang libclang-rt-14-dev)

PACKAGES=("${RUN_PACKAGES[@]}")
case "${1:-run}" in
  run) ;;
  test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
  *) echo "usage: $0 [run|test|fuzz]" >&2; exit 2 ;;
esac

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
