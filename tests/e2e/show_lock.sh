#!/usr/bin/env bash
# The password lock holds against other clients on the same X server: a
# hotkey daemon's root-window key grab gets no key from a burst of shortcut
# presses, a window mapped after the show starts gets no key or button and
# never shows, closing or unmapping the show's window leaves it on screen and
# locked, the password box stays visible over later slide changes, and after
# the fifth wrong guess the box waits before it takes the next one.
# (-wr: an uncovered root is white, so any gap in the cover shows.)
export ORVANE_E2E_SERVER="-wr -screen 0 1280x720x24"
source "$(dirname "$0")/show_common.inc"
show_setup
printf '[Desktop]\nScreenSaveUsePassword=1\n' > "$XDG_CONFIG_HOME/orvane/Desktop.ini"
show_settings "Delay=1"
PROBE="$(dirname "$0")/x11_probe.py"
EVIDENCE="${ORVANE_E2E_KEEP_DIR:-}"

shot() { /usr/bin/import -window root "$WORK/$1.png"; [ -n "$EVIDENCE" ] && cp "$WORK/$1.png" "$EVIDENCE/" || true; }
mean() { /usr/bin/convert "$WORK/$1.png" -crop "$2" +repage -format "%[fx:mean]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# Share of the pixels of a region that are the probe window's pure red.
# Slides may hold pure red too (a red frame style), so the window counts as
# shown only when most of its own place is red.
red_share() {
    /usr/bin/convert "$WORK/$1.png" -crop "$2" +repage -fuzz 3% -fill black +opaque red \
        -fill white -opaque red -format "%[fx:mean]" info:
}
# Share of the box's title bar colour in the middle of the screen.
box_share() {
    /usr/bin/convert "$WORK/$1.png" -crop 700x400+290+160 +repage -fuzz 2% -fill white -opaque "#2c3e66" \
        -fill black +opaque white -format "%[fx:mean]" info:
}
box_wid() { xdotool search --all --onlyvisible --pid "$SHOW_PID" --name '^Password$' 2>/dev/null | head -1; }
wait_box() {
    local i
    for ((i = 0; i < 100; i++)); do [ -n "$(box_wid)" ] && return 0; sleep 0.05; done
    fail "no password box"
}
wait_no_box() {
    local i
    for ((i = 0; i < ${1:-100}; i++)); do [ -z "$(box_wid)" ] && return 0; sleep 0.05; done
    shot box-stayed-open; fail "the password box stayed open"
}

# probe_start NAME [--window]; probe_stop NAME prints its counts.
probe_start() {
    rm -f "$WORK/$1.id" "$WORK/$1.stop"
    python3 "$PROBE" --id-file "$WORK/$1.id" --stop-file "$WORK/$1.stop" ${2:-} > "$WORK/$1.out" &
    local i
    for ((i = 0; i < 100; i++)); do [ -f "$WORK/$1.id" ] && return 0; sleep 0.05; done
    fail "probe $1 did not start"
}
probe_stop() { touch "$WORK/$1.stop"; sleep 0.3; cat "$WORK/$1.out"; }

# The first entry becomes the password.
show_start
show_wait_slides 20 1
xdotool key space
wait_box
sleep 0.2
xdotool type --delay 20 Tulip
xdotool key Return
show_wait_end 5
[ "$SHOW_RC" = 0 ] || fail "the first password did not end the show ($SHOW_RC)"

probe_start daemon --grab
eval "$(xdotool getmouselocation --shell)"
home_x=$X home_y=$Y
show_start
show_wait_slides 20 1
probe_start intruder --window
sleep 0.5
start=$(date +%s%3N)
xdotool key --delay 1 --repeat 100 ctrl+alt+t Escape
sleep 0.5
# Each Ctrl opens the box and each Escape closes it again.
wait_no_box 600
echo "burst of 100 shortcuts settled after $(( $(date +%s%3N) - start )) ms"
xdotool mousemove 300 250 click 1 click 3 key a b c
sleep 0.5
shot lock-intruder-box
xdotool key Escape
wait_no_box
shot lock-intruder
above "$(red_share lock-intruder 400x300+100+100)" 0.5 && fail "the window mapped over the show is on screen"
above "$(mean lock-intruder 1280x720+0+0)" 0.9 && fail "the screen is white: the show is gone"
read -r _ keys _ <<<"$(probe_stop daemon)"
[ "$keys" = 0 ] || fail "the root key grab got $keys keys"
read -r _ _ _ wkeys _ wbuttons <<<"$(probe_stop intruder)"
[ "$wkeys" = 0 ] && [ "$wbuttons" = 0 ] || fail "the window above got $wkeys keys, $wbuttons buttons"
show_expect_running "a shortcut burst ended the locked show"
echo "shortcut burst and window above: held"

# Closing or unmapping the show's window from outside leaves it on screen.
probe_start daemon --grab
for how in windowclose windowunmap; do
    for wid in $(xdotool search --onlyvisible --pid "$SHOW_PID" 2>/dev/null); do
        xdotool "$how" "$wid" 2>/dev/null || true
    done
    sleep 1
    show_expect_running "$how ended the show"
    shot "lock-$how"
    above "$(mean "lock-$how" 1280x720+0+0)" 0.9 && fail "$how left the screen uncovered"
    xdotool key --delay 1 --repeat 20 ctrl+alt+t Escape
    sleep 0.3
    wait_no_box
done
read -r _ keys _ <<<"$(probe_stop daemon)"
[ "$keys" = 0 ] || fail "after windowclose/windowunmap the root key grab got $keys keys"
echo "windowclose and windowunmap: held"

# The box stays on top while slides change under it. (The pointer goes back
# first: while it stands away from where the show last accepted it, no slide
# changes.)
xdotool mousemove "$home_x" "$home_y"
sleep 1.5
xdotool key space
wait_box
from="$(grep -c 'orvane-show: slide' "$SHOW_LOG")"
for i in 1 2 3 4 5 6; do
    sleep 0.6
    shot "lock-box-$i"
    above "$(box_share "lock-box-$i")" 0.01 || fail "the password box is not on screen (shot $i)"
done
to="$(grep -c 'orvane-show: slide' "$SHOW_LOG")"
[ "$to" -gt "$from" ] || fail "no slide change while the box was open"
xdotool key Escape
wait_no_box
echo "box over $((to - from)) slide changes: visible"

# Wrong guesses: 1, 2, 4, 8 s waits; after the fifth the right password is
# not taken until the wait is over.
guess() {
    echo "guess $1"
    xdotool key space
    wait_box
    sleep 0.2
    xdotool type --delay 20 "$1"
    xdotool key Return
}
for wait in 1 2 4 8 0; do
    guess wrong
    sleep 0.5
    wait_no_box
    [ "$wait" = 0 ] || sleep $((wait + 1))
done
start=$(date +%s%3N)
guess tulip
sleep 1
shot lock-wait
show_expect_running "the right password was taken during the wait after the fifth wrong guess"
xdotool key Escape
wait_no_box
sleep 15
guess tulip
show_wait_end 5
took=$(( $(date +%s%3N) - start ))
[ "$SHOW_RC" = 0 ] || fail "the right password did not end the show after the wait ($SHOW_RC)"
echo "fifth wrong guess: the next entry waited ($took ms until the right one ended the show)"
echo "show lock: ok"
