#!/usr/bin/env bash
# One slide change as a viewer sees it, filmed on the real window: with a
# slow left-to-right wipe for the background and the picture, the old picture
# is wiped off by the old background, then the new background comes in over
# the old one (both on screen mid-way), then the new picture comes in — and
# the screen never stands still for more than 0.3 s from the start of the
# change to the complete new slide. Plain-coloured pictures and backgrounds
# let each phase be told by the colour at a few points.
# ORVANE_E2E_KEEP=DIR keeps frames of the change there.
export ORVANE_E2E_SCREEN=1280x720x24
source "$(dirname "$0")/show_common.inc"
show_setup
WATCH="$ORVANE_BUILD_DIR/orvane-screenwatch"

# Old slide: red picture on blue; new slide: green picture on yellow.
for c in red:ff0000 green:00ff00 blue:0000ff yellow:ffff00; do
    /usr/bin/convert -size 400x300 "xc:#${c#*:}" "$WORK/${c%%:*}.png"
done
sqlite3 "$DB" "DELETE FROM Images; DELETE FROM Backgrounds;
  INSERT INTO Backgrounds (ID, Background) VALUES (1, readfile('$WORK/blue.png')), (2, readfile('$WORK/yellow.png'));
  INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Effect, FrameNum, Background)
  VALUES (1, 1, 1, 1, '$WORK/red.png', 'Old', 1, 0, 1), (2, 1, 2, 1, '$WORK/green.png', 'New', 1, 0, 2);"
printf '[Settings]\nDATABASE=%s\nPATH=%s\nEffectFactor=0\nBackSequence=0\nBackEffect=1\nEffectSequence=2\nDelay=1\nDisplaySequence=0\nMusic=False\n' \
    "$DB" "$XDG_DATA_HOME/orvane" > "$XDG_CONFIG_HOME/orvane/Orvane.ini"

# The picture (400 x 300 at 1.2) stands at x 400..880 above the caption.
PL=450,340 PR=830,340 BL=100,80 BR=1180,80
show_start
show_wait_slides 30 1
film="$WORK/film"
SCREENWATCH_KEEP=${ORVANE_E2E_KEEP:+40} "$WATCH" "$film" 30 $PL $PR $BL $BR &
watch_pid=$!
show_wait_slides 30 2
sleep 0.5
touch "$film/stop"
wait "$watch_pid"
[ -n "${ORVANE_E2E_KEEP:-}" ] && { mkdir -p "$ORVANE_E2E_KEEP"; cp "$film"/*.png "$ORVANE_E2E_KEEP"/ 2>/dev/null || true; cp "$film/frames.txt" "$ORVANE_E2E_KEEP"/; }
show_stop_with_key

# Each frame as: ms hash and the colour name at PL PR BL BR.
awk '
function name(rgb,   a) {
    split(rgb, a, ",")
    if (a[1] > 200 && a[2] < 60 && a[3] < 60) return "red"
    if (a[1] < 60 && a[2] > 200 && a[3] < 60) return "green"
    if (a[1] < 60 && a[2] < 60 && a[3] > 200) return "blue"
    if (a[1] > 200 && a[2] > 200 && a[3] < 60) return "yellow"
    return "other"
}
{ print $1, $2, name($3), name($4), name($5), name($6) }' "$film/frames.txt" > "$film/named.txt"

read -r _ _ pl pr bl br < <(head -1 "$film/named.txt")
[ "$pl $pr $bl $br" = "red red blue blue" ] || fail "the old slide is not red on blue: $pl $pr $bl $br"
read -r _ _ pl pr bl br < <(tail -1 "$film/named.txt")
[ "$pl $pr $bl $br" = "green green yellow yellow" ] || fail "the new slide is not green on yellow: $pl $pr $bl $br"

# The phases, in this order.
awk -v out="$film/phases.txt" '
    p == 0 && $3 == "blue" && $4 == "red" && $5 == "blue" && $6 == "blue" { p = 1; print "picture wiped off by the old background at", $1 > out }
    p == 1 && $5 == "yellow" && $6 == "blue" && $3 != "red" && $4 != "red" && $3 != "green" && $4 != "green" { p = 2; print "backgrounds mixed at", $1 > out }
    p == 2 && $3 == "green" && $4 == "yellow" && $5 == "yellow" && $6 == "yellow" { p = 3; print "new picture coming in at", $1 > out }
    END { exit p == 3 ? 0 : 1 }' "$film/named.txt" || { cat "$film/phases.txt"; fail "the phases of the change are missing or out of order"; }
cat "$film/phases.txt"

# Still stretches from the start of the change to the complete new slide: a
# run of identical frames, from the first to the last grab that saw it (a
# grab delayed by a busy machine proves no stillness).
awk '
    NR == 1 { first = $2; next }
    !started && $2 != first { started = 1 }
    !started { next }
    { frame[++n] = $1; hash[n] = $2 }
    END {
        final = hash[n]
        since = frame[1]
        for (i = 1; i <= n; i++) {
            if (hash[i] != hash[i - 1] && i > 1) since = frame[i]
            if (frame[i] - since > longest) longest = frame[i] - since
            if (hash[i] == final) break
        }
        printf "change: %d ms, longest still stretch: %d ms, frames seen: %d\n", frame[i] - frame[1], longest, i
        exit longest > 300
    }' "$film/named.txt" || fail "the screen stood still for more than 0.3 s during the change"
echo "show slide change: ok"
