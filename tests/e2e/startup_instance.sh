#!/usr/bin/env bash
# While one instance runs, a second show or configuration start ends at
# once and "/a" still opens its dialog; after kill -9 of the first, a new
# start works.
source "$(dirname "$0")/startup_common.inc"

# The first instance waits at the database question, holding the instance lock.
"$bin" /c & first=$!
wait_window "$first" '^Error$' >/dev/null

for line in /S /c ""; do
  start=$(date +%s%N)
  timeout 10 "$bin" $line || fail "second start '$line' exit status $?"
  (( ($(date +%s%N) - start) / 1000000 < 3000 )) || fail "second start '$line' took too long"
done

"$bin" /a & pid=$!
wid="$(wait_window "$pid" '^ Change Password$')"
press "$wid" Escape
ends_within 10 "$pid" || fail "/a exit status"

kill -9 "$first"
wait "$first" 2>/dev/null || true

"$bin" /c & pid=$!
wid="$(wait_window "$pid" '^Error$')"
press "$wid" Escape
ends_within 10 "$pid" || fail "start after kill -9 exit status"
echo "startup instance: ok"
