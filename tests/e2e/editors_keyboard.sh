#!/usr/bin/env bash
# The editors from the keyboard alone, as a person who uses no mouse meets
# them: the settings dialog's menu (Shift+F10) opens the Collection Editor;
# two photos are added to "Private Collection" with their captions typed in
# the marquee editor; the slider is stepped to the third picture with the
# arrow keys and that picture is replaced; Esc closes the editor; the menu
# opens the Timeline Editor, where Ctrl+Right moves a picture one place.
# Every step is checked in the database and on screenshots' pixels; no
# mouse button is pressed. ORVANE_E2E_SHOTS=DIR keeps the screenshots.
source "$(dirname "$0")/show_common.inc"
source "$(dirname "$0")/editors_common.inc"
show_setup
# Quick transitions, so the previews settle soon.
show_settings "EffectFactor=9
BackEffect=0"

PICS="$WORK/pictures"
mkdir -p "$PICS"
/usr/bin/convert -size 400x300 xc:'#d020c0' "$PICS/first.png"
/usr/bin/convert -size 400x300 xc:'#20c0d0' "$PICS/second.png"
/usr/bin/convert -size 400x300 xc:'#f0e020' "$PICS/third.png"
q() { sqlite3 -cmd ".timeout 3000" "$DB" "$1"; }
BEFORE=$(q "SELECT count(*) FROM Images WHERE Collection=65000")
THIRD=$(q "SELECT ID FROM Images WHERE Collection=65000 ORDER BY ID LIMIT 1 OFFSET 2")
ORIGINAL=$(q "SELECT group_concat(ID) FROM Images WHERE Collection=65000")
OTHERS=$(q "SELECT group_concat(ID||FileName||Title) FROM Images WHERE ID IN ($ORIGINAL) AND ID<>$THIRD")

# The pointer rests in a corner, away from every window, and stays there.
xdotool mousemove 1 1
config_start
wait_control frmORV95 tabORV95
sleep 1
shot frmORV95 keys-dialog

# press KEYS...: keys for the window that holds the keyboard.
press() {
    xdotool key --delay 120 "$@"
    sleep 0.4
}
# Waits until the preview has come to rest (the same picture for 0.6 s).
settle() {
    local x y w h last="" now i
    read -r x y w h <<<"$(geometry frmEdit fxBack)"
    for i in $(seq 1 40); do
        now=$(/usr/bin/import -window root -crop "${w}x${h}+${x}+${y}" -depth 8 -format '%#' info:)
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.6
    done
    fail "the preview never came to rest"
}
# The colour in the middle of the preview, "r g b".
preview_middle() {
    local x y w h
    read -r x y w h <<<"$(geometry frmEdit fxBack)"
    /usr/bin/import -window root -crop "1x1+$((x + w / 2))+$((y + h / 2))" -depth 8 txt:- |
        tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
near() {  # near "r g b" R G B
    local r g b
    read -r r g b <<<"$1"
    [ $((r > $2 ? r - $2 : $2 - r)) -le 40 ] && [ $((g > $3 ? g - $3 : $3 - g)) -le 40 ] &&
        [ $((b > $4 ? b - $4 : $4 - b)) -le 40 ]
}

# The dialog's menu: Windows, then its first open entry, the Collection Editor.
press shift+F10
shot frmORV95 keys-dialog-menu
press Down Right Return
wait_control frmEdit fxBack
sleep 1
# The collection list holds the keyboard: its last entry is "Private Collection".
press End
settle
shot frmEdit keys-edit-private

# add_photo FILE ARTIST MODEL TITLE: Add Image (five Tabs on from the
# collection list), the file's path typed into the chooser, the captions into
# the marquee editor.
add_photo() {
    local n
    n=$(wc -l <"$CONFIG_LOG")
    press Return
    for _ in $(seq 1 50); do
        tail -n +"$((n + 1))" "$CONFIG_LOG" | grep -q "^orvane-layout: frmSelect frmSelect " && break
        sleep 0.1
    done
    sleep 0.5
    press ctrl+a
    xdotool type --delay 30 "$1"
    press Return
    sleep 1
    xdotool type --delay 30 "$2"
    press Tab
    xdotool type --delay 30 "$3"
    press Tab
    xdotool type --delay 30 "$4"
    shot frmMarquee "keys-marquee-$(basename "$1" .png)"
    press Return
    sleep 1
    settle
}
press Tab Tab Tab Tab Tab
add_photo "$PICS/first.png" "Ann Artist" "Mo Model" "First Light"
near "$(preview_middle)" 208 32 192 || fail "the preview does not show the first new photo"
add_photo "$PICS/second.png" "Bea Artist" "Kit Model" "Second Wind"
near "$(preview_middle)" 32 192 208 || fail "the preview does not show the second new photo"
shot frmEdit keys-edit-added
[ "$(q "SELECT count(*) FROM Images WHERE Collection=65000")" = $((BEFORE + 2)) ] || fail "not two rows added"
[ "$(q "SELECT Artist||'/'||Model||'/'||Title FROM Images WHERE FileName='$PICS/first.png'")" = "Ann Artist/Mo Model/First Light" ] ||
    fail "first photo's row: $(q "SELECT * FROM Images WHERE FileName='$PICS/first.png'")"
[ "$(q "SELECT Artist||'/'||Model||'/'||Title FROM Images WHERE FileName='$PICS/second.png'")" = "Bea Artist/Kit Model/Second Wind" ] ||
    fail "second photo's row: $(q "SELECT * FROM Images WHERE FileName='$PICS/second.png'")"
echo "two photos added with their own captions"

# Back to the slider (four Shift+Tabs from Add Image), to the first picture,
# then two steps down: the third.
press shift+Tab shift+Tab shift+Tab shift+Tab
press Home
settle
press Down
settle
press Down
settle
shot frmEdit keys-edit-third
# Replace Image: five Tabs on from the slider; the marquee editor offers the
# picture's own captions, Enter keeps them.
press Tab Tab Tab Tab Tab
n=$(wc -l <"$CONFIG_LOG")
press Return
sleep 1
press ctrl+a
xdotool type --delay 30 "$PICS/third.png"
press Return
sleep 1
shot frmMarquee keys-marquee-replace
press Return
sleep 1
settle
shot frmEdit keys-edit-replaced
[ "$(q "SELECT FileName FROM Images WHERE ID=$THIRD")" = "$PICS/third.png" ] ||
    fail "the third picture was not replaced: $(q "SELECT ID, FileName FROM Images WHERE Collection=65000")"
[ "$(q "SELECT group_concat(ID||FileName||Title) FROM Images WHERE ID IN ($ORIGINAL) AND ID<>$THIRD")" = "$OTHERS" ] ||
    fail "another picture changed"
near "$(preview_middle)" 240 224 32 || fail "the preview does not show the replacing picture"
echo "the third picture ($THIRD) replaced"

# F1: the editor's help page; Esc closes the help window and the keyboard
# is back in the editor, where Esc closes the editor.
press F1
sleep 1.5
help_window=$(xdotool search --onlyvisible --name "Orvane Help" | head -1)
[ -n "$help_window" ] || fail "F1 opened no help window"
/usr/bin/import -window root "$WORK/keys-help.png"
[ -n "${ORVANE_E2E_SHOTS:-}" ] && cp "$WORK/keys-help.png" "$ORVANE_E2E_SHOTS/keys-help-scale$SCALE.png"
press Escape
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name "Orvane Help")" ] || fail "Esc did not close the help window"
press Escape
sleep 1
press shift+F10 Down Right Down Down Down Return
wait_control frmTime fxPic
sleep 2
shot frmTime keys-timeline-before
order_before=$(q "SELECT ID FROM Images WHERE [Order] > 0 ORDER BY [Order] LIMIT 3" | tr '\n' ' ')
read -r a b c <<<"$order_before"
# The keyboard starts on the first slot: Right to the second, Ctrl+Right
# moves its picture one place on.
press Right
press ctrl+Right
sleep 1.5
shot frmTime keys-timeline-after
order_after=$(q "SELECT ID FROM Images WHERE [Order] > 0 ORDER BY [Order] LIMIT 3" | tr '\n' ' ')
[ "$order_after" = "$a $c $b " ] || fail "show order after Ctrl+Right: $order_after (was $order_before)"
echo "timeline: Ctrl+Right moved $b after $c"
press Escape
sleep 0.5
echo "editors from the keyboard: ok"
