#!/usr/bin/env bash
# The Collection Editor end to end, as a user meets it: open it from the
# settings dialog, step through a collection with the slider, change a
# picture's effect and frame style, add a picture file to "Private
# Collection" through the image chooser and the marquee editor, add a
# background from a file and apply it, then run the show and see that
# picture, its caption and its background. Keys and clicks go through
# xdotool; every check of what shows is made on a screenshot's pixels.
# ORVANE_E2E_SHOTS=<folder> keeps the screenshots; ORVANE_E2E_SCALE=2 runs
# the editors at twice the size.
source "$(dirname "$0")/show_common.inc"

fail() { echo "FAIL: $*"; exit 1; }
show_setup
EVIDENCE="${ORVANE_E2E_SHOTS:-$WORK/shots}"
SCALE="${ORVANE_E2E_SCALE:-1}"
[ "$SCALE" = 1 ] || export QT_SCALE_FACTOR="$SCALE"
mkdir -p "$EVIDENCE"
export ORVANE_LAYOUT_TRACE=1

# Settings as the user would leave them: backgrounds and caption on, quick
# transitions, pictures in their custom order.
show_settings "Backgrounds=True
Marquee=True
Frames=True
DisplaySequence=1"

# Picture files made here: a magenta picture and a green background.
PICS="$WORK/pictures"
mkdir -p "$PICS"
/usr/bin/convert -size 480x360 xc:'#d020c0' -fill '#ffe040' -draw 'rectangle 180,120 300,240' "$PICS/mine.png"
/usr/bin/convert -size 960x540 xc:'#18a040' "$PICS/meadow.png"

CONFIG_LOG="$WORK/config.log"
"$ORVANE" 2>"$CONFIG_LOG" &
CONFIG_PID=$!
trap 'kill $CONFIG_PID ${SHOW_PID:-} 2>/dev/null; wait 2>/dev/null; show_cleanup' EXIT

# "x y w h" of a named control, from the layout trace (the latest line).
where() {
    grep "^orvane-layout: $1 $2 " "$CONFIG_LOG" | tail -1 | cut -d' ' -f4-7
}
wait_for() {
    local i
    for i in $(seq 1 100); do
        [ -n "$(where "$1" "$2")" ] && return 0
        sleep 0.1
    done
    cat "$CONFIG_LOG"; fail "$1 $2 never shown"
}
# Waits for a report of WINDOW newer than line $2 of the log.
wait_new() {
    local i
    for i in $(seq 1 100); do
        if tail -n +"$(($2 + 1))" "$CONFIG_LOG" | grep -q "^orvane-layout: $1 $1 "; then
            sleep 0.3
            return 0
        fi
        sleep 0.1
    done
    cat "$CONFIG_LOG"; fail "$1 never shown"
}
log_lines() { wc -l <"$CONFIG_LOG"; }
# Clicks a control at its centre, or at (dx, dy) from its top-left corner.
click() {
    local x y w h
    read -r x y w h <<<"$(where "$1" "$2")"
    [ -n "$x" ] || fail "no layout for $1 $2"
    local cx=$((x + ${3:-$((w / 2))})) cy=$((y + ${4:-$((h / 2))}))
    xdotool mousemove "$cx" "$cy" click 1
    sleep 0.3
}
shot() { import -window root "$EVIDENCE/$1.png"; }
# The colour of one screen pixel as "r g b".
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
near() {  # near "r g b" R G B tolerance
    local r g b
    read -r r g b <<<"$1"
    [ $((r > $2 ? r - $2 : $2 - r)) -le "$5" ] && [ $((g > $3 ? g - $3 : $3 - g)) -le "$5" ] &&
        [ $((b > $4 ? b - $4 : $4 - b)) -le "$5" ]
}
q() { sqlite3 -cmd ".timeout 3000" "$DB" "$1"; }
# Waits until the region "w h x y" stays the same for half a second.
settle() {
    local last="" now i
    for i in $(seq 1 40); do
        now=$(import -window root -crop "$1x$2+$3+$4" -depth 8 -format '%#' info:)
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.5
    done
    fail "the preview never came to rest"
}

wait_for frmORV95 cmdEditCollection
shot "dialog-scale$SCALE"
# Choose the first collection in the dialog's list, then open the editor.
click frmORV95 dblCollections 30 10
click frmORV95 cmdEditCollection
wait_for frmEdit fxBack
read -r bx by bw bh <<<"$(where frmEdit fxBack)"
settle "$bw" "$bh" "$bx" "$by"
COLL=$(q "SELECT ID FROM Collections ORDER BY ID LIMIT 1")
echo "collection $COLL"
shot "edit-first-scale$SCALE"

# Step through the collection: the preview changes with every step.
before=$(import -window root -crop "${bw}x${bh}+$bx+$by" -depth 8 -format '%#' info:)
read -r sx sy sw sh <<<"$(where frmEdit vsbEditor)"
xdotool mousemove $((sx + sw / 2)) $((sy + sh - sw / 2)) click 1   # the slider's down arrow: one picture on
sleep 0.5
settle "$bw" "$bh" "$bx" "$by"
after=$(import -window root -crop "${bw}x${bh}+$bx+$by" -depth 8 -format '%#' info:)
shot "edit-second-scale$SCALE"
[ "$before" != "$after" ] || fail "the preview did not change with the slider"
# The record on screen is the collection's second picture.
SECOND=$(q "SELECT ID FROM Images WHERE Collection=$COLL ORDER BY ID LIMIT 1 OFFSET 1")
EFFECT=$(q "SELECT Effect FROM Images WHERE ID=$SECOND")
FRAME=$(q "SELECT FrameNum FROM Images WHERE ID=$SECOND")
echo "second picture $SECOND effect $EFFECT frame $FRAME"

# One effect on, one frame style on, by keyboard on the two lists.
click frmEdit cbEffects   # the list opens: the next entry, Return
sleep 0.6
xdotool key Down
sleep 0.2
xdotool key Return
settle "$bw" "$bh" "$bx" "$by"
click frmEdit cbFrameStyle   # the list opens: the next entry, Return
sleep 0.6
xdotool key Down
sleep 0.2
xdotool key Return
settle "$bw" "$bh" "$bx" "$by"
shot "edit-changed-scale$SCALE"
[ "$(q "SELECT Effect FROM Images WHERE ID=$SECOND")" = $((EFFECT + 1)) ] ||
    fail "effect not stored: $(q "SELECT ID, Effect, FrameNum FROM Images WHERE Collection=$COLL ORDER BY ID LIMIT 3" | tr '\n' ' ')"
[ "$(q "SELECT FrameNum FROM Images WHERE ID=$SECOND")" = $((FRAME + 1)) ] || fail "frame style not stored"
echo "effect and frame stored"

# Add a picture file to "Private Collection": the image chooser, then the
# marquee editor with the three caption texts.
click frmEdit dbcCollections
sleep 0.6
xdotool type --delay 50 "Private Collection"
sleep 0.2
xdotool key Return
settle "$bw" "$bh" "$bx" "$by"
PRIVATE_BEFORE=$(q "SELECT count(*) FROM Images WHERE Collection=65000")
n=$(log_lines)
click frmEdit cmdAddImage
wait_new frmSelect "$n"
shot "select-scale$SCALE"
click frmSelect txtName
xdotool key ctrl+a
xdotool type --delay 20 "$PICS/mine.png"
xdotool key Return
n=$(log_lines)
wait_new frmMarquee "$n"
click frmMarquee "txtMarquee(0)"
xdotool type --delay 20 "Ann Artist"
xdotool key Tab
xdotool type --delay 20 "Mo Model"
xdotool key Tab
xdotool type --delay 20 "My Own Picture"
shot "marquee-scale$SCALE"
xdotool key Return
sleep 1
settle "$bw" "$bh" "$bx" "$by"
shot "edit-added-scale$SCALE"
NEW=$(q "SELECT ID FROM Images WHERE FileName='$PICS/mine.png' AND Collection=65000")
[ -n "$NEW" ] || fail "the picture was not added"
[ "$(q "SELECT count(*) FROM Images WHERE Collection=65000")" = $((PRIVATE_BEFORE + 1)) ] || fail "not one row added"
[ "$(q "SELECT Title||'|'||Artist||'|'||Model||'|'||[Order]||'|'||FrameNum FROM Images WHERE ID=$NEW")" = \
  "My Own Picture|Ann Artist|Mo Model|$NEW|0" ] || fail "new row: $(q "SELECT * FROM Images WHERE ID=$NEW")"
# The preview shows the new picture: its yellow middle.
near "$(pixel $((bx + bw / 2)) $((by + bh / 2)))" 255 224 64 40 || fail "preview does not show the new picture"
echo "picture $NEW added and previewed"

# A background from a file, tried and applied to the new picture.
n=$(log_lines)
click frmEdit cmdBackgrounds
wait_new frmBack "$n"
BACKS_BEFORE=$(q "SELECT count(*) FROM Backgrounds")
n=$(log_lines)
click frmBack cmdAddBack
wait_new frmSelect "$n"
click frmSelect txtName
xdotool key ctrl+a
xdotool type --delay 20 "$PICS/meadow.png"
xdotool key Return
sleep 2
BACK=$(q "SELECT max(ID) FROM Backgrounds")
[ "$(q "SELECT count(*) FROM Backgrounds")" = $((BACKS_BEFORE + 1)) ] || fail "background not added"
[ "$(q "SELECT length(Background) > 1000 FROM Backgrounds WHERE ID=$BACK")" = 1 ] || fail "background stored empty"
# The thumbnails of the latest report, in order; the new background is the
# last one shown.
thumbs=$(awk '/^orvane-layout: frmBack frmBack /{block=""} /^orvane-layout: frmBack fxBack /{block=block $4" "$5" "$6" "$7"\n"} END{printf "%s", block}' "$CONFIG_LOG")
last=$((BACKS_BEFORE + 1 > 6 ? 6 : BACKS_BEFORE + 1))
read -r tx ty tw th <<<"$(printf "$thumbs" | sed -n "${last}p")"
near "$(pixel $((tx + tw / 2)) $((ty + th / 2)))" 24 160 64 30 || fail "the new thumbnail does not show the new background"
# The browser refills (and drops its selection) when it becomes active:
# activate it first, then pick the thumbnail.
click frmBack frmBack 4 4
sleep 1
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1
sleep 1
shot "back-scale$SCALE"
click frmBack cmdApply
sleep 1
[ "$(q "SELECT Background FROM Images WHERE ID=$NEW")" = "$BACK" ] || fail "background not applied"
settle "$bw" "$bh" "$bx" "$by"
near "$(pixel $((bx + bw - 5)) $((by + bh - 5)))" 24 160 64 30 || fail "the preview does not show the background"
shot "edit-background-scale$SCALE"
echo "background $BACK added and applied"

kill "$CONFIG_PID"
wait "$CONFIG_PID" 2>/dev/null || true

# The show, with only the new picture taking part: its picture, its caption
# and its background.
q "UPDATE Images SET [Order]=0, Show=0 WHERE ID<>$NEW"
# The show fills the screen at its own scale; the doubled scale is the
# editors' concern here.
unset QT_SCALE_FACTOR
show_start
show_wait_slides 30 1
sleep 1
SHOW_SHOT="$EVIDENCE/show-scale$SCALE.png"
import -window root "$SHOW_SHOT"
near "$(pixel 960 500)" 255 224 64 40 || fail "the show does not show the added picture"
near "$(pixel 30 30)" 24 160 64 30 || fail "the show does not show the applied background"
bright=$(/usr/bin/convert "$SHOW_SHOT" -crop 1920x60+0+1020 -colorspace gray -threshold 75% -format '%[fx:mean]' info:)
awk -v b="$bright" 'BEGIN { exit !(b > 0.01) }' || fail "no caption text along the bottom ($bright)"
echo "show: picture, background and caption on screen"
