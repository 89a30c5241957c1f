#!/usr/bin/env bash
# The show on a scaled (HiDPI) desktop: at QT_SCALE_FACTOR 1, 1.5 and 2 on
# the same screen the slide is the same — background, picture and caption
# where they are at scale 1, the screen frame on all four sides — only
# drawn at a finer scale. Told by the pixels of a screenshot at each scale.
# ORVANE_E2E_KEEP=DIR keeps the screenshots there.
export ORVANE_E2E_SCREEN=1280x720x24
source "$(dirname "$0")/show_common.inc"
show_setup

for c in red:ff0000 blue:0000ff; do
    /usr/bin/convert -size 400x300 "xc:#${c#*:}" "$WORK/${c%%:*}.png"
done
sqlite3 "$DB" "DELETE FROM Images; DELETE FROM Backgrounds;
  INSERT INTO Backgrounds (ID, Background) VALUES (1, readfile('$WORK/blue.png'));
  INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Effect, FrameNum, Background)
  VALUES (1, 1, 1, 1, '$WORK/red.png', 'A caption along the bottom', 0, 2, 1);"
printf '[Settings]\nDATABASE=%s\nPATH=%s\nEffects=False\nDelay=300\nMusic=False\n' \
    "$DB" "$XDG_DATA_HOME/orvane" > "$XDG_CONFIG_HOME/orvane/Orvane.ini"

pixel() { /usr/bin/convert "$1" -crop "1x1+$2+$3" +repage -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:; }
dev() { /usr/bin/convert "$1" -crop "$2" +repage -format "%[fx:standard_deviation]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The bounding box of the red picture, as "x y w h".
picture_box() {
    /usr/bin/convert "$1" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' -trim \
        -format "%[fx:page.x] %[fx:page.y] %w %h" info:
}

for scale in 1 1.5 2; do
    QT_SCALE_FACTOR=$scale show_start
    show_wait_slides 20 1
    sleep 0.3
    shot="$WORK/scale-$scale.png"
    /usr/bin/import -window root "$shot"
    [ -n "${ORVANE_E2E_KEEP:-}" ] && { mkdir -p "$ORVANE_E2E_KEEP"; cp "$shot" "$ORVANE_E2E_KEEP/"; }
    show_stop_with_key

    # The screen frame (style 1: a dark red outer bevel) on all four sides;
    # along the bottom it shows through the caption's translucent band.
    for at in "1 360" "1278 360" "640 1" "640 718"; do
        read -r r g b <<<"$(pixel "$shot" $at)"
        { [ "$r" -gt 10 ] && [ "$r" -gt $((b + 8)) ] && [ "$r" -gt $((g + 8)) ]; } ||
            fail "scale $scale: no screen frame at $at ($r $g $b)"
    done
    # The caption: text in a band along the bottom, on screen.
    above "$(dev "$shot" 1200x14+40+700)" 0.05 || fail "scale $scale: no caption along the bottom"
    # The background fills the screen inside the frame.
    for at in "30 30" "1250 30" "30 650" "1250 650"; do
        read -r r g b <<<"$(pixel "$shot" $at)"
        [ "$b" -gt 200 ] && [ "$r" -lt 60 ] || fail "scale $scale: no background at $at ($r $g $b)"
    done
    box=$(picture_box "$shot")
    echo "scale $scale: picture at $box"
    [ "$scale" = 1 ] && box1=$box
    # The picture stands where it stands at scale 1 (within a pixel of rounding).
    read -r x y w h <<<"$box"; read -r x1 y1 w1 h1 <<<"$box1"
    for d in $((x - x1)) $((y - y1)) $((w - w1)) $((h - h1)); do
        [ "${d#-}" -le 2 ] || fail "scale $scale: picture at $box, at scale 1 $box1"
    done
done
echo "show at scale 1, 1.5 and 2: ok"
