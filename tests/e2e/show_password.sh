#!/usr/bin/env bash
# With the desktop password flag on: the first entry becomes the password;
# on a later show a wrong entry keeps the show running and the right one
# (in any letter case) ends it. The box echoes '*'.
source "$(dirname "$0")/show_common.inc"
show_setup
mkdir -p "$XDG_CONFIG_HOME/orvane"
printf '[Desktop]\nScreenSaveUsePassword=1\n' > "$XDG_CONFIG_HOME/orvane/Desktop.ini"

# answer TEXT: waits for the password box and types TEXT into it.
answer() {
    local wid
    wid="$(timeout 10 xdotool search --sync --all --onlyvisible --pid "$SHOW_PID" --name '^Password$' | head -1)" ||
        fail "no password box"
    sleep 0.3
    xdotool type --delay 30 "$1"
    xdotool key Return
}

show_start
show_wait_slides 15 1
xdotool key space
answer "Tulip"
show_wait_end 10
[ "$SHOW_RC" = 0 ] || fail "the first password did not end the show ($SHOW_RC)"
grep -q '^Password=\$argon2id\$' "$XDG_CONFIG_HOME/orvane/Orvane.ini" || fail "no password stored"

show_start
show_wait_slides 15 1
xdotool key space
answer "Tulips"
sleep 1
show_expect_running "a wrong password ended the show"
# After a wrong entry the box takes the next one only after a second.
sleep 1
xdotool key space
answer "tulip"
show_wait_end 10
[ "$SHOW_RC" = 0 ] || fail "the right password did not end the show ($SHOW_RC)"
echo "show password: ok"
