#!/usr/bin/env bash
# The Timeline Editor from the settings dialog, driven by the mouse: a
# picture dragged from the available strip onto the left half of the first
# timeline slot takes the first place of the show order (the strip shows it
# there, checked by pixels), and the show that Test runs starts with it.
source "$(dirname "$0")/show_common.inc"
source "$(dirname "$0")/editors_common.inc"
show_setup

# A magenta picture, the first of the available strip (lowest Order).
/usr/bin/convert -size 320x240 xc:magenta PNG24:"$WORK/magenta.png"
MAGENTA=$(sqlite3 "$DB" "SELECT min(ID) FROM Images WHERE FileName <> ''")
sqlite3 "$DB" "UPDATE Images SET FileName='$WORK/magenta.png', [Order]=-5, Show=0 WHERE ID=$MAGENTA"
FIRST=$(sqlite3 "$DB" "SELECT ID FROM Images WHERE [Order] > 0 ORDER BY [Order] LIMIT 1")
# The show in the timeline's order, the picture alone in the middle.
show_settings "DisplaySequence=2
Backgrounds=False
Frames=False
ScreenFrame=False
Delay=60"

xdotool mousemove 5 5
config_start
wait_control frmORV95 tabORV95
keys frmORV95 alt+d
wait_control frmORV95 cmdEditSequence
click frmORV95 cmdEditSequence
wait_control frmTime fxAvail
sleep 1.5
shot frmTime timeline-before
read -r wx wy _ <<<"$(geometry frmTime frmTime)"
read -r x y <<<"$(point frmTime fxAvail 0 0.5 0.5)"
is_magenta $(rgb "$SHOT" $((x - wx)) $((y - wy))) || fail "the magenta picture is not in the first available slot"

# Drag it onto the left quarter of the first timeline slot.
read -r tx ty <<<"$(point frmTime fxPic 0 0.25 0.5)"
drag "$x" "$y" "$tx" "$ty"
sleep 1.5
order=$(sqlite3 "$DB" "SELECT ID FROM Images WHERE [Order] > 0 ORDER BY [Order] LIMIT 2" | tr '\n' ' ')
[ "$order" = "$MAGENTA $FIRST " ] || fail "show order after the drop: $order (want $MAGENTA $FIRST)"
shot frmTime timeline-after
read -r cx cy <<<"$(point frmTime fxPic 0 0.5 0.5)"
is_magenta $(rgb "$SHOT" $((cx - wx)) $((cy - wy))) || fail "the first timeline slot does not show the picture"
read -r cx cy <<<"$(point frmTime fxAvail 0 0.5 0.5)"
is_magenta $(rgb "$SHOT" $((cx - wx)) $((cy - wy))) && fail "the picture is still in the available strip"

# Close the editor, then Test: the show begins with the picture.
click frmTime cmdExit
wait_control frmORV95 cmdTest
click frmORV95 cmdTest
show_wait_slides 10 1
/usr/bin/import -window root "$WORK/show.png"
[ -n "${ORVANE_E2E_SHOTS:-}" ] && cp "$WORK/show.png" "$ORVANE_E2E_SHOTS/timeline-show-scale$SCALE.png"
read -r sw sh <<<"$(/usr/bin/identify -format '%w %h' "$WORK/show.png")"
is_magenta $(rgb "$WORK/show.png" $((sw / 2)) $((sh / 2))) || fail "the show did not start with the dropped picture"
echo "timeline editor: ok"
