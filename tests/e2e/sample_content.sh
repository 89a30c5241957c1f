#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sample generator: an interrupted run leaves no database, a full run
# writes the expected rows, every picture and sound it names exists and
# decodes, and later runs keep what is there.
set -euo pipefail

build="${ORVANE_BUILD_DIR:?}"
source_dir="${ORVANE_SOURCE_DIR:?}"
gen="$build/orvane-sample"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/data"
win="$work/win"
db="$data/ORV.MDB"
export XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/xdg-config" QT_QPA_PLATFORM=offscreen
# WMF text needs the shipped font map.
[ -f "$source_dir/resources/magick/type.mgk" ] && export MAGICK_CONFIGURE_PATH="$source_dir/resources/magick"

fail() { echo "FAIL: $*" >&2; exit 1; }
q() { sqlite3 "$db" "$1"; }
expect() { # expect <description> <expected> <actual>
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# An interrupted run must not leave a database behind.
"$gen" --data "$data" --windir "$win" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ ! -e "$db" ] || fail "a killed run left ORV.MDB"

"$gen" --if-missing --data "$data" --windir "$win" || fail "generator failed"
[ -f "$db" ] || fail "no database"
[ -z "$(find "$data" -maxdepth 1 -name '.sample-*')" ] || fail "work folder left behind"

# Collections and pictures.
expect "collections" "1|Landscapes 2|Patterns & Fractals 3|Nature 65000|Private Collection" \
  "$(q "SELECT ID || '|' || Name FROM Collections ORDER BY ID" | paste -sd' ')"
for c in 1 2; do
  n=$(q "SELECT COUNT(*) FROM Images WHERE Collection=$c")
  [ "$n" -ge 11 ] && [ "$n" -le 14 ] || fail "collection $c holds $n pictures"
done
n=$(q "SELECT COUNT(*) FROM Images WHERE Collection=65000")
[ "$n" -ge 3 ] && [ "$n" -lt 15 ] || fail "private collection holds $n pictures"
if [ -d /usr/share/backgrounds/mate/nature ]; then
  expect "nature photos" "$(ls /usr/share/backgrounds/mate/nature/*.jpg | wc -l)" \
    "$(q "SELECT COUNT(*) FROM Images WHERE Collection=3 AND FileName LIKE '/usr/share/backgrounds/mate/nature/%'")"
  expect "elephants photo" 1 "$(q "SELECT COUNT(*) FROM Images WHERE FileName LIKE '%Elephants_5640x3172.jpg'")"
fi
expect "pictures outside the show or with bad values" 0 "$(q "SELECT COUNT(*) FROM Images WHERE [Order] <> ID OR [Order] <= 0
  OR Show <> 1 OR Effect NOT BETWEEN 1 AND 113 OR FrameNum NOT BETWEEN 1 AND 64 OR Frame <> 0 OR Shadow <> 0
  OR Title IS NULL OR Artist IS NULL OR Model IS NULL
  OR (COALESCE(FileName, '') = '') = (Image IS NULL)")"
[ "$(q "SELECT COUNT(DISTINCT Effect) FROM Images")" -ge 25 ] || fail "effects not varied"
[ "$(q "SELECT COUNT(DISTINCT FrameNum) FROM Images")" -ge 20 ] || fail "frame styles not varied"
[ "$(q "SELECT COUNT(*) FROM Images WHERE Background = 0")" -ge 1 ] || fail "no picture without background"
expect "backgrounds named but missing" 0 \
  "$(q "SELECT COUNT(*) FROM Images WHERE Background <> 0 AND Background NOT IN (SELECT ID FROM Backgrounds)")"

# Every chooser format is kept as a file somewhere.
for ext in bmp jpg pcx tif wmf png; do
  [ "$(q "SELECT COUNT(*) FROM Images WHERE FileName LIKE '$data/Pictures/%.$ext'")" -ge 1 ] || fail "no .$ext picture"
done

# ImageMagick (/usr/local/bin/convert is a stand-in) reads everything but
# WMF; GraphicsMagick, the decoder's library, reads that where its command is
# installed, and the writer tests read it back in any case.
decode() { # decode <file> <min width>: decodes the whole picture
  local size tool=(/usr/bin/convert)
  case "$1" in
    *.wmf)
      if ! command -v gm >/dev/null; then
        [ "$(od -An -tx1 -N4 "$1" | tr -d ' ')" = d7cdc69a ] || fail "$1 is not a placeable metafile"
        return
      fi
      tool=(gm convert) ;;
  esac
  size=$("${tool[@]}" "$1" -format '%w %h' info:- 2>/dev/null | head -1) || fail "cannot decode $1"
  [ -n "$size" ] && [ "${size%% *}" -ge "$2" ] || fail "$1 decodes as [$size]"
}
while IFS= read -r f; do
  [ -f "$f" ] || fail "missing picture file $f"
  case "$f" in "$data"/*) decode "$f" 1024 ;; esac
done < <(q "SELECT FileName FROM Images WHERE COALESCE(FileName, '') <> ''")
blob="$work/blob"
for id in $(q "SELECT ID FROM Images WHERE Image IS NOT NULL"); do
  q "SELECT writefile('$blob', Image) FROM Images WHERE ID=$id" >/dev/null
  decode "$blob" 1024
done
[ "$(q "SELECT COUNT(*) FROM Backgrounds WHERE Background IS NOT NULL")" -ge 8 ] || fail "fewer than 8 backgrounds"
for id in $(q "SELECT ID FROM Backgrounds"); do
  q "SELECT writefile('$blob', Background) FROM Backgrounds WHERE ID=$id" >/dev/null
  expect "background $id size" "1920 1080" "$(/usr/bin/convert "$blob" -format '%w %h' info:-)"
done

# Playlists and songs.
expect "playlists" 2 "$(q "SELECT COUNT(*) FROM Playlists")"
expect "playlists with fewer than two songs" 0 \
  "$(q "SELECT COUNT(*) FROM Playlists p WHERE (SELECT COUNT(*) FROM Songs s WHERE s.PlaylistID = p.ID) < 2")"
while IFS= read -r f; do
  [ -f "$f" ] || fail "missing song $f"
  case "$f" in
    *.mid) [ "$(head -c 4 "$f")" = MThd ] || fail "$f is not a MIDI file" ;;
    *.wav) [ "$(head -c 4 "$f")" = RIFF ] && [ "$(dd if="$f" bs=1 skip=8 count=8 2>/dev/null)" = "WAVEfmt " ] \
             || fail "$f is not a wave file" ;;
    *) fail "unexpected song $f" ;;
  esac
done < <(q "SELECT FileName FROM Songs")
[ "$(q "SELECT COUNT(*) FROM Songs WHERE FileName LIKE '%.mid'")" -ge 2 ] || fail "too few MIDI songs"
[ "$(q "SELECT COUNT(*) FROM Songs WHERE FileName LIKE '%.wav'")" -ge 2 ] || fail "too few wave songs"
# Below the data folder (whose own name is the user's matter) no MIDI song
# may lie in a folder named like WAV, or the show would play it as wave audio.
[ "$(q "SELECT COUNT(*) FROM Songs WHERE FileName LIKE '%.mid'
  AND UPPER(SUBSTR(FileName, LENGTH('$data') + 1)) LIKE '%WAV%'")" = 0 ] || fail "a MIDI song lies in a WAV folder"
[ "$(q "SELECT COUNT(*) FROM Songs WHERE FileName LIKE '%.wav'
  AND UPPER(SUBSTR(FileName, LENGTH('$data') + 1)) LIKE '%WAV%/%'")" -ge 1 ] || fail "no wave song in a WAV folder"

# The profile file, the web page and the catalogue.
grep -qx "DATABASE=$db" "$win/ORVANE.INI" || fail "ORVANE.INI does not name the database"
grep -q "<title>" "$data/WEB/ORVANE.HTM" || fail "no web page"
[ -s "$data/THEMEPK.TXT" ] || fail "no catalogue"

# Later runs keep what is there.
before=$(stat -c %Y.%s "$db")
"$gen" --if-missing --data "$data" --windir "$win" >/dev/null || fail "--if-missing with a database failed"
if "$gen" --data "$data" --windir "$win" 2>/dev/null; then fail "a plain run replaced the database"; fi
expect "database after later runs" "$before" "$(stat -c %Y.%s "$db")"

# An out-of-date web page is brought up to date by --if-missing, with its
# pictures; the user's own files beside it and the database stay as they are.
echo "old page" >"$data/WEB/ORVANE.HTM"
rm "$data/WEB/images/hero.jpg"
echo mine >"$data/WEB/notes.txt"
"$gen" --if-missing --data "$data" --windir "$win" | grep -q "web page brought up to date" || fail "web page not refreshed"
grep -q "<title>" "$data/WEB/ORVANE.HTM" || fail "refreshed page has no title"
[ -s "$data/WEB/images/hero.jpg" ] || fail "refresh did not write the pictures"
expect "user's file in WEB" mine "$(cat "$data/WEB/notes.txt")"
expect "database after the web refresh" "$before" "$(stat -c %Y.%s "$db")"
page_stamp=$(stat -c %Y.%s "$data/WEB/ORVANE.HTM")
sleep 1
"$gen" --if-missing --data "$data" --windir "$win" | grep -q "nothing to do" || fail "an up-to-date page was written again"
expect "up-to-date page" "$page_stamp" "$(stat -c %Y.%s "$data/WEB/ORVANE.HTM")"
[ -z "$(find "$data" -maxdepth 1 -name '.sample-*')" ] || fail "work folder left behind by the refresh"

# A data folder the user may not write (an installed copy, say): --if-missing
# still succeeds, and writes nothing there.
if [ "$(id -u)" = 0 ] && command -v runuser >/dev/null && id nobody >/dev/null 2>&1; then
  ro="$work/ro"
  mkdir -p "$ro/data"
  : >"$ro/data/ORV.MDB"
  chmod 755 "$work" "$ro" "$ro/data"
  runuser -u nobody -- env HOME="$ro" QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$ro/x" XDG_CONFIG_HOME="$ro/c" \
    "$gen" --if-missing --data "$ro/data" --windir "$ro/win" >/dev/null || fail "--if-missing in a read-only folder failed"
  [ ! -e "$ro/data/WEB" ] || fail "wrote into a folder the user may not write"
fi
echo "sample content ok"
