#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Your own photos, as a new user meets them: the MATE wallpapers copied into
# a nested tree, some given titles and creators with exiftool; ./run.sh
# opens the settings dialog; "Add Folder…" (xdotool through Qt's folder
# dialog) reads a big folder with the progress bar and its count, "Remove
# Folder" takes it off again, and the photo tree is added. The show then
# shows those photos with their titles as captions; a photo copied in while
# it runs comes, and one deleted never comes again.
# ORVANE_E2E_SHOTS=DIR keeps the screenshots.
source "$(dirname "$0")/show_common.inc"
show_setup
export ORVANE_DIALOG_TRACE=1 ORVANE_LAYOUT_TRACE=1
command -v exiftool >/dev/null || fail "exiftool is missing (scripts/install-deps.sh test)"
SHOTS="${ORVANE_E2E_SHOTS:-$WORK/shots}"
mkdir -p "$SHOTS"
shot() { import -window root "$SHOTS/$1.png"; }
MATE=/usr/share/backgrounds/mate
[ -d "$MATE/nature" ] || fail "mate-backgrounds is not installed"
# q SQL: a query of the database, waiting while the program writes.
q() { sqlite3 -cmd '.timeout 10000' "$DB" "$1"; }
# The sample's own pictures leave the show: it shows the folder alone.
q "UPDATE Images SET [Order] = 0, Show = 0"

# --- the photos ------------------------------------------------------------
TREE="$WORK/Pictures"
mkdir -p "$TREE/Nature/Flowers" "$TREE/Nature/Sea" "$TREE/Abstract/.cache"
cp "$MATE/nature/LadyBird.jpg" "$MATE/nature/FreshFlower.jpg" "$TREE/Nature/Flowers/"
cp "$MATE/nature/Aqua.jpg" "$MATE/nature/Dune.jpg" "$TREE/Nature/Sea/"
cp "$MATE/nature/GreenMeadow.jpg" "$TREE/Nature/"
cp "$MATE/abstract/Elephants.jpg" "$TREE/Abstract/"
cp "$MATE/nature/Garden.jpg" "$TREE/Abstract/.cache/hidden.jpg"  # hidden: never shown
echo "not a picture" > "$TREE/Nature/notes.jpg"
exiftool -q -overwrite_original -XMP-dc:Title="Ladybird on a leaf" -XMP-dc:Creator="Zoë Ångström" \
    "$TREE/Nature/Flowers/LadyBird.jpg"
exiftool -q -overwrite_original -IPTC:ObjectName="Sand and sky" -EXIF:Artist="Jürgen" "$TREE/Nature/Sea/Dune.jpg"
exiftool -q -overwrite_original -EXIF:ImageDescription="Elephants at dusk" "$TREE/Abstract/Elephants.jpg"
# A big folder, to see the reading as it happens.
BULK="$WORK/Bulk"
mkdir -p "$BULK/d0"
for i in $(seq 0 499); do ln "$MATE/nature/Aqua.jpg" "$BULK/d0/p$i.jpg"; done
for f in $(seq 1 39); do cp -al "$BULK/d0" "$BULK/d$f"; done

# --- the settings dialog -----------------------------------------------------
LOG="$WORK/dialog.log"
if [ "$(cd "$ORVANE_SOURCE_DIR/build" 2>/dev/null && pwd -P)" = "$(cd "$ORVANE_BUILD_DIR" && pwd -P)" ]; then
    "$ORVANE_SOURCE_DIR/run.sh" 2>"$LOG" &
else
    "$ORVANE" 2>"$LOG" &
fi
DIALOG_PID=$!
trap 'kill "$DIALOG_PID" 2>/dev/null || true; show_cleanup' EXIT
for _ in $(seq 1 2400); do
    grep -q '^orvane-dialog: shown' "$LOG" && break
    kill -0 "$DIALOG_PID" 2>/dev/null || { cat "$LOG"; fail "the program ended before the dialog showed"; }
    sleep 0.1
done
WID="$(timeout 10 xdotool search --sync --onlyvisible --name '^  Orvane 2.0$' | head -1 || true)"
[ -n "$WID" ] || fail "no dialog window"

# wait_log PATTERN SECONDS: a line of the dialog's log.
wait_log() {
    for _ in $(seq 1 $(($2 * 10))); do grep -q "$1" "$LOG" && return 0; sleep 0.1; done
    cat "$LOG"
    fail "no \"$1\" within $2 s"
}

# click NAME: a click on a control of the dialog where it was last laid
# out; the dialog is nudged first, so the trace reports where it is now.
click() {
    local x y w h
    read -r x y < <(xdotool getwindowgeometry --shell "$WID" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
    xdotool windowmove --sync "$WID" $((x + 1)) "$y" 2>/dev/null || xdotool windowmove "$WID" $((x + 1)) "$y"
    sleep 0.5
    read -r x y w h < <(grep "^orvane-layout: frmORV95 $1 " "$LOG" | tail -1 | cut -d' ' -f4-)
    [ -n "${h:-}" ] || fail "control $1 not laid out"
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}

# add_folder PATH: "Add Folder…", the path typed into Qt's folder dialog.
add_folder() {
    local chooser
    click cmdAddFolder
    chooser="$(timeout 10 xdotool search --sync --onlyvisible --name '^Add Folder$' | head -1 || true)"
    [ -n "$chooser" ] || { shot no-folder-dialog; fail "the folder dialog did not open"; }
    sleep 0.5
    xdotool windowactivate --sync "$chooser" 2>/dev/null || true
    xdotool type --delay 10 "$1"
    xdotool key Return
}

add_folder "$BULK"
wait_log '^orvane-layout: frmORV95 prgReading ' 20
shot 1-reading
wait_log '^orvane-dialog: folder 70000 read: 20000 pictures$' 120
sleep 0.5
shot 2-bulk-count
echo "the big folder was read with its progress: 20,000 pictures"

# answer TITLE KEY: a key pressed in the box of that title.
answer() {
    local box
    box="$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1 || true)"
    [ -n "$box" ] || { shot "no-box"; fail "no \"$1\" box"; }
    xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
    xdotool key "$2"
}

click cmdRemoveFolder
answer "Remove Folder" Return
for _ in $(seq 1 100); do
    [ "$(q "SELECT COUNT(*) FROM Images WHERE Collection = 70000")" = 0 ] && break
    sleep 0.1
done
[ "$(q "SELECT COUNT(*) FROM Collections WHERE ID = 70000")" = 0 ] || fail "Remove Folder left the collection"
[ -f "$BULK/d0/p0.jpg" ] || fail "Remove Folder touched the photos"
echo "Remove Folder took the collection, not the photos"

add_folder "$TREE"
wait_log '^orvane-dialog: folder 70000 read: 6 pictures$' 60
sleep 0.5
shot 3-photos-count
[ "$(q "SELECT Title || '/' || ifnull(Artist, '') FROM Images WHERE Collection = 70000 AND FileName LIKE '%/LadyBird.jpg'")" = \
  "Ladybird on a leaf/Zoë Ångström" ] || fail "the ladybird's caption parts are not from its metadata"
[ "$(q "SELECT Title FROM Images WHERE Collection = 70000 AND FileName LIKE '%/GreenMeadow.jpg'")" = "Nature" ] ||
    fail "a photo without a title is not named after its album"
echo "the photo tree was read: 6 pictures, captions from their metadata"
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
xdotool key alt+x
answer Settings alt+n
for _ in $(seq 1 50); do kill -0 "$DIALOG_PID" 2>/dev/null || break; sleep 0.1; done

# --- the show ----------------------------------------------------------------
show_settings "DisplaySequence=1
Delay=30
Marquee=True"
export ORVANE_SHOW_TICK_MS=40
show_start
show_wait_slides 60 2

# last_slide: the number of the last slide shown.
last_slide() { grep '^orvane-show: slide ' "$SHOW_LOG" | tail -1 | cut -d' ' -f3 || true; }

# wait_slide FILE SECONDS: until a slide after the present one shows FILE
# (it is then on screen); its number.
wait_slide() {
    local n after
    after="$(last_slide)"
    for _ in $(seq 1 $(($2 * 20))); do
        n="$(awk -v after="${after:-0}" -v file="$1" \
            '/^orvane-show: slide / && $3 > after && substr($0, index($0, $4)) == file { print $3; exit }' "$SHOW_LOG")"
        [ -n "$n" ] && { echo "$n"; return 0; }
        sleep 0.05
    done
    cat "$SHOW_LOG" >&2
    fail "no slide of $1 within $2 s"
}

wait_slide "$TREE/Nature/Flowers/LadyBird.jpg" 120 >/dev/null
shot 4-ladybird
wait_slide "$TREE/Nature/Sea/Dune.jpg" 120 >/dev/null
shot 5-dune
echo "the photos came with their titles"

# A photo copied in while the show runs (made whole beside it first).
cp "$MATE/nature/Blinds.jpg" "$WORK/new.jpg"
exiftool -q -overwrite_original -XMP-dc:Title="A late arrival" "$WORK/new.jpg"
mv "$WORK/new.jpg" "$TREE/Nature/Late.jpg"
wait_slide "$TREE/Nature/Late.jpg" 180 >/dev/null
shot 6-late-arrival
echo "a photo added while the show ran came"

# A photo deleted just after it showed never comes again.
n="$(wait_slide "$TREE/Abstract/Elephants.jpg" 180)"
rm "$TREE/Abstract/Elephants.jpg"
show_wait_slides 300 $((n + 16))
if awk -v n="$n" '/^orvane-show: slide / { if ($3 > n) print }' "$SHOW_LOG" | grep -qF "/Elephants.jpg"; then
    fail "a deleted photo came again"
fi
if grep '^orvane-show: slide' "$SHOW_LOG" | sed 1d | grep -q ' none$'; then
    fail "a slide came without a picture"
fi
grep -q 'hidden.jpg\|notes.jpg' "$SHOW_LOG" && fail "a hidden file or a text file was shown"
echo "a deleted photo never came again; 16 slides after it, none empty"
kill "$SHOW_PID"
echo "PASS"
