#!/usr/bin/env bash
# "/p" ends at once; "/a" opens only the change-password dialog, needs no
# database and stores a hash; a start without a database asks for one.
source "$(dirname "$0")/startup_common.inc"

# The switches a terminal user types, and no display at all: a plain answer
# and a status, never Qt's abort.
out="$("$bin" --help)" || fail "--help exit status $?"
grep -q '^Usage: orvane' <<<"$out" || fail "--help printed: $out"
[ "$(env -u DISPLAY "$bin" --version)" = "orvane $(sed -n 's/^project(Orvane VERSION \([0-9.]*\).*/\1/p' "$ORVANE_SOURCE_DIR/CMakeLists.txt")" ] \
    || fail "--version printed: $(env -u DISPLAY "$bin" --version 2>&1)"
for mode in /S /c "" --root; do
    for display in unset :87; do
        if [ "$display" = unset ]; then
            env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" $mode >"$tmp/out" 2>"$tmp/err" && rc=0 || rc=$?
        else
            env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$display "$bin" $mode >"$tmp/out" 2>"$tmp/err" && rc=0 || rc=$?
        fi
        [ "$rc" = 1 ] || fail "'$mode' with display $display: status $rc: $(cat "$tmp/err")"
        [ "$(wc -l <"$tmp/err")" = 1 ] && grep -q '^orvane: no ' "$tmp/err" \
            || fail "'$mode' with display $display said: $(cat "$tmp/err")"
    done
done
echo "no display: $(cat "$tmp/err")"

start=$(date +%s%N)
"$bin" /p 1234 || fail "/p 1234 exit status $?"
(( ($(date +%s%N) - start) / 1000000 < 3000 )) || fail "/p 1234 took too long"

"$bin" /a 1234 & pid=$!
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

"$bin" /c & pid=$!
wid="$(wait_window "$pid" '^Error$')"
press "$wid" Escape
ends_within 10 "$pid" || fail "cancelled database question exit status"
echo "startup modes: ok"
