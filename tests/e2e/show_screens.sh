#!/usr/bin/env bash
# Two X screens (-wr: an uncovered root is white): the show covers both, a
# key with the pointer on the second screen ends it; with the lock on, the
# password box comes and the second screen stays covered meanwhile.
export ORVANE_E2E_SERVER="-wr -screen 0 1280x720x24 -screen 1 1280x720x24"
source "$(dirname "$0")/show_common.inc"
show_setup
EVIDENCE="${ORVANE_E2E_KEEP_DIR:-}"
display="${DISPLAY%.*}"

# shot NAME SCREEN: the root of one X screen.
shot() {
    /usr/bin/import -display "$display.$2" -window root "$WORK/$1.png"
    [ -n "$EVIDENCE" ] && cp "$WORK/$1.png" "$EVIDENCE/" || true
}
mean() { /usr/bin/convert "$WORK/$1.png" -format "%[fx:mean]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
covered() {
    above "$(mean "$1")" 0.05 && fail "$2 is not covered (mean $(mean "$1"))"
    return 0
}

[ "$(xdpyinfo | awk '/number of screens/ { print $4 }')" = 2 ] || fail "the X server has not two screens"
xdotool mousemove --screen 1 640 360
show_start
show_wait_slides 8 1
sleep 0.5
shot screens-first 0
shot screens-second 1
above "$(mean screens-first)" 0.05 || fail "the first screen shows no slide"
above "$(mean screens-first)" 0.95 && fail "the first screen is white"
covered screens-second "the second screen"
xdotool key space
show_wait_end 3
[ "$SHOW_RC" = 0 ] || fail "a key with the pointer on the second screen did not end the show ($SHOW_RC)"
echo "two screens covered, a key ends the show"

printf '[Desktop]\nScreenSaveUsePassword=1\n' > "$XDG_CONFIG_HOME/orvane/Desktop.ini"
xdotool mousemove --screen 1 640 360
show_start
show_wait_slides 8 1
xdotool key space
timeout 10 xdotool search --sync --all --onlyvisible --pid "$SHOW_PID" --name '^Password$' >/dev/null ||
    fail "no password box"
sleep 0.5
shot screens-box-first 0
shot screens-box-second 1
covered screens-box-second "with the box open, the second screen"
xdotool type --delay 20 Tulip
xdotool key Return
show_wait_end 5
[ "$SHOW_RC" = 0 ] || fail "the first password did not end the show ($SHOW_RC)"
echo "show screens: ok"
