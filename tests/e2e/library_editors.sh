#!/usr/bin/env bash
# The Collection Editor end to end, as a user meets it: open it from the
# settings dialog, step through a collection with the slider, change a
# picture's effect and frame style, add a picture file to "Private
# Collection" through the image chooser and the marquee editor, add a
# background from a file and apply it, then run the show and see that
# picture, its caption and its background. Keys and clicks go through
# xdotool; every check of what shows is made on a screenshot's pixels.
# ORVANE_EVIDENCE=<folder> keeps the screenshots; QT_SCALE_FACTOR=2 runs it
# on a doubled scale.
source "$(dirname "$0")/show_common.inc"

fail() { echo "FAIL: $*"; exit 1; }
show_setup
EVIDENCE="${ORVANE_EVIDENCE:-$WORK/shots}"
SCALE="${QT_SCALE_FACTOR:-1}"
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
trap 'kill $CONFIG_PID 2>/dev/null; show_cleanup' EXIT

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
q() { sqlite3 "$DB" "$1"; }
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
click frmEdit cbEffects
xdotool key Escape
xdotool key Down
settle "$bw" "$bh" "$bx" "$by"
click frmEdit cbFrameStyle
xdotool key Escape
xdotool key Down
settle "$bw" "$bh" "$bx" "$by"
shot "edit-changed-scale$SCALE"
[ "$(q "SELECT Effect FROM Images WHERE ID=$SECOND")" = $((EFFECT + 1)) ] ||
    ls -la "$(dirname "$DB")"; cat "$XDG_CONFIG_HOME/orvane/Orvane.ini"; ls -la /proc/$CONFIG_PID/fd | grep -i mdb; fail "effect not stored: $(q "SELECT ID, Effect, FrameNum FROM Images WHERE Collection=$COLL ORDER BY ID LIMIT 3" | tr '\n' ' ')"
[ "$(q "SELECT FrameNum FROM Images WHERE ID=$SECOND")" = $((FRAME + 1)) ] || fail "frame style not stored"
echo "effect and frame stored"
