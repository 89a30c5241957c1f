#!/usr/bin/env bash
# Started on idle by xss-lock: with "xset s 2" and "xss-lock -- orvane /S"
# running, the installed program puts a slide on screen once the display has
# been idle for 2 s (a fresh HOME: the first start copies the sample), and a
# key press ends the show.
source "$(dirname "$0")/desktop_common.inc"
desk_setup
[ -x "$INSTALLED/bin/orvane" ] || fail "no installed program in $INSTALLED"

# xss-lock wants systemd-logind; without it (as here) it warns, and it may
# abort after starting the locker. The show runs on either way.
desk_bg xss-lock -- "$INSTALLED/bin/orvane" /S >"$WORK/xss-lock.log" 2>&1
xset s 2 0
xdotool mousemove 640 360
start=$(date +%s%3N)
wait_slide "$WORK/xss-lock.log" 20
took=$(( $(date +%s%3N) - start ))
[ "$took" -ge 1900 ] || fail "the show came after $took ms, before 2 idle seconds"
shot="$WORK/xss-lock-idle.png"
/usr/bin/import -window root "$shot"
check_slide "$shot" 1280x720+0+0 "xss-lock"

xdotool key space
wait_no_orvane 2 "a key press did not end the show"
echo "xss-lock: ok"
