#!/usr/bin/env bash
# Damaged or missing content never stops the show: each case runs at Delay 1
# through several slides, then a key ends it with status 0.
source "$(dirname "$0")/show_common.inc"
show_setup
pristine="$WORK/pristine.mdb"
cp "$DB" "$pristine"

# run_case NAME SQL [SETTINGS]: shows a copy of the sample changed by SQL.
run_case() {
    cp "$pristine" "$DB"
    [ -n "$2" ] && sqlite3 "$DB" "$2"
    show_settings "Delay=1
Music=True
PlayOrder=1
PlayOnce=False
${3:-Playlist=1}"
    show_start
    show_wait_slides 12 4
    show_stop_with_key
    echo "$1: ok"
}

pics="$XDG_DATA_HOME/orvane/Pictures"
head -c 3000 /dev/urandom > "$WORK/noise.jpg"
printf 'P6\n99999 99999\n255\n' > "$WORK/huge.ppm"
cp "$pics/$(ls "$pics" | grep -i '\.jpg$' | head -1)" "$WORK/cut.jpg"
truncate -s 2000 "$WORK/cut.jpg"

run_case "missing and damaged picture files" \
    "UPDATE Images SET FileName = CASE ID % 4 WHEN 0 THEN '$WORK/missing.jpg' WHEN 1 THEN '$WORK/noise.jpg'
                                           WHEN 2 THEN '$WORK/cut.jpg' ELSE '$WORK/huge.ppm' END
     WHERE FileName IS NOT NULL AND FileName <> ''"
run_case "damaged stored pictures and backgrounds" \
    "UPDATE Images SET Image = randomblob(5000) WHERE FileName IS NULL OR FileName = '';
     UPDATE Backgrounds SET Background = X'424D00';
     UPDATE Images SET Effect = 'x', FrameNum = 'frame', Background = 'none' WHERE ID % 3 = 0"
run_case "no backgrounds and no songs" "DELETE FROM Backgrounds; UPDATE Songs SET FileName = NULL" "Playlist=-1"
run_case "damaged songs" "UPDATE Songs SET FileName = '$WORK/noise.jpg'"

# An empty show runs on backgrounds alone.
cp "$pristine" "$DB"
sqlite3 "$DB" "DELETE FROM Images"
show_settings "Delay=1"
show_start
show_wait_slides 8 3
show_stop_with_key
echo "empty Images: ok"

# A database another process holds locked: the show waits, then runs on.
cp "$pristine" "$DB"
show_settings "Delay=1"
(echo "BEGIN EXCLUSIVE; SELECT 1;"; sleep 6; echo "COMMIT;") | sqlite3 "$DB" >/dev/null &
locker=$!
sleep 0.5
show_start
sleep 3
show_expect_running "a locked database stopped the show"
wait "$locker" || true
show_wait_slides 15 3
show_stop_with_key
echo "locked database: ok"
echo "show robustness: ok"
