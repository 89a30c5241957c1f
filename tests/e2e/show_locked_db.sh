#!/usr/bin/env bash
# The database: another process holds it locked when the show starts; the
# show stays black meanwhile and shows its pictures once the lock goes. After
# the show the database keeps its journal mode, with no -wal or -shm files.
source "$(dirname "$0")/show_common.inc"
show_setup
sqlite3 "$DB" "PRAGMA journal_mode=DELETE" >/dev/null
show_settings "Delay=1"
mean() { /usr/bin/convert "$WORK/$1.png" -crop 1200x600+360+200 +repage -format "%[fx:standard_deviation]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

python3 - "$DB" "$WORK/locked" "$WORK/release" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
open(sys.argv[2], "w").close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
db.execute("ROLLBACK")
db.close()
PY
holder=$!
# A failing check must not leave the holder waiting (and the test run with it).
trap 'touch "$WORK/release"; show_cleanup' EXIT
for ((i = 0; i < 100; i++)); do [ -f "$WORK/locked" ] && break; sleep 0.05; done
show_start
show_wait_slides 15 1
sleep 2
/usr/bin/import -window root "$WORK/locked-shot.png"
above "$(mean locked-shot)" 0.05 && fail "a picture showed while the database was locked"
touch "$WORK/release"
wait "$holder"
released=$(date +%s%3N)
for ((i = 0; i < 40; i++)); do
    sleep 0.5
    /usr/bin/import -window root "$WORK/released.png"
    above "$(mean released)" 0.05 && break
done
[ -n "${ORVANE_E2E_KEEP_DIR:-}" ] && cp "$WORK/locked-shot.png" "$WORK/released.png" "$ORVANE_E2E_KEEP_DIR/"
above "$(mean released)" 0.05 || fail "no picture within 20 s of the lock's release"
echo "a picture $(( $(date +%s%3N) - released )) ms after the lock was released"
show_stop_with_key
[ "$(sqlite3 "$DB" "PRAGMA journal_mode")" = delete ] || fail "the journal mode changed"
[ ! -e "$DB-wal" ] && [ ! -e "$DB-shm" ] || fail "the show left -wal or -shm files"
echo "show locked database: ok"
