#!/usr/bin/env bash
# "/p" ends at once; "/a" opens only the change-password dialog, needs no
# database and stores a hash; a start without a database asks for one.
source "$(dirname "$0")/startup_common.inc"

start=$(date +%s%N)
"$bin" /p 1234 || fail "/p 1234 exit status $?"
(( ($(date +%s%N) - start) / 1000000 < 3000 )) || fail "/p 1234 took too long"

"$bin" /a 1234 & pid=$!; pids+=("$pid")
wid="$(wait_window "$pid" '^ Change Password$')"
count="$(xdotool search --onlyvisible --class '^Orvane$' | wc -l)"
[ "$count" = 1 ] || fail "/a showed $count windows"
xdotool windowfocus --sync "$wid"
xdotool type --delay 30 'Tulip'
xdotool key Tab
xdotool type --delay 30 'Tulip'
xdotool key Return
ends_within 10 "$pid" || fail "/a exit status"
grep -q '^Password=\$argon2id\$' "$XDG_CONFIG_HOME/orvane/Orvane.ini" || fail "no password hash stored"
grep -qi 'tulip' "$XDG_CONFIG_HOME/orvane/Orvane.ini" && fail "plain password stored"
grep -qi 'DATABASE' "$XDG_CONFIG_HOME/orvane/Orvane.ini" && fail "/a looked for a database"

"$bin" /c & pid=$!; pids+=("$pid")
wid="$(wait_window "$pid" '^Error$')"
press "$wid" Escape
ends_within 10 "$pid" || fail "cancelled database question exit status"
echo "startup modes: ok"
