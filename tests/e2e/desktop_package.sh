#!/usr/bin/env bash
# The Debian package: built by scripts/package.sh, listed with dpkg-deb -c,
# checked by lintian (no errors), unpacked with dpkg -x and started from
# there with a fresh HOME: the first start copies the sample content and a
# slide comes on screen; a key ends it.
source "$(dirname "$0")/desktop_common.inc"
desk_setup
: "${ORVANE_SOURCE_DIR:?}"

deb="$("$ORVANE_SOURCE_DIR/scripts/package.sh" | tail -1)"
[ -f "$deb" ] || fail "no package"
dpkg-deb -c "$deb" >"$WORK/contents"
for f in ./usr/bin/orvane ./usr/libexec/orvane-decoder ./usr/libexec/orvane-magick.so ./usr/libexec/orvane-exiv2.so \
         ./usr/libexec/orvane-pg.so \
         ./usr/share/orvane/magick/type.mgk \
         ./usr/share/orvane/sample/ORV.MDB ./usr/share/orvane/xscreensaver/programs ./usr/share/orvane/sway/orvane.conf \
         ./usr/share/applications/orvane.desktop ./usr/share/icons/hicolor/scalable/apps/orvane.svg \
         ./usr/share/man/man1/orvane.1.gz ./usr/share/doc/orvane/copyright; do
    grep -q " $f\$" "$WORK/contents" || fail "$f is not in the package"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6gui6 libqt6widgets6 libsqlite3-0 libpq5 libsodium23 libsdl2-mixer-2.0-0 libgraphicsmagick; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "package: $(basename "$deb"), $(wc -l <"$WORK/contents") entries"

lintian --no-tag-display-limit "$deb" >"$WORK/lintian" 2>&1 || true
cat "$WORK/lintian"
if grep -q '^E:' "$WORK/lintian"; then fail "lintian reports errors"; fi

dpkg -x "$deb" "$WORK/unpacked"
# Exiv2 and libpq come with their modules, when first needed, never with the program.
needed="$(readelf -d "$WORK/unpacked/usr/bin/orvane" | grep NEEDED)"
grep -q "libexiv2\|libpq" <<<"$needed" && fail "the program itself links Exiv2 or libpq: $needed"
grep -q "libpq" <<<"$(readelf -d "$WORK/unpacked/usr/libexec/orvane-pg.so")" || fail "orvane-pg.so does not link libpq"
PROGRAMS="$WORK/unpacked/"
chmod -R a+rX "$WORK/unpacked"
desk_bg "$WORK/unpacked/usr/bin/orvane" /S 2>"$WORK/show.log"
wait_slide "$WORK/show.log" 20
[ -f "$DHOME/.local/share/orvane/ORV.MDB" ] || fail "the first start did not copy the sample content"
grep -q "$DHOME/.local/share/orvane/ORV.MDB" "$DHOME/.local/share/orvane/Windows/ORVANE.INI" \
    || fail "ORVANE.INI does not name the copied database"
shot="$WORK/package-unpacked.png"
/usr/bin/import -window root "$shot"
check_slide "$shot" 1280x720+0+0 "unpacked package"
xdotool key space
wait_no_orvane 2 "a key press did not end the show"
echo "package: ok"
