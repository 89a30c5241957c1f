#!/usr/bin/env bash
# "/S" with the sample content: a complete slide (background, framed picture,
# caption, screen frame) within 3 s, checked by its pixels; a key press ends
# with status 0 within a second and the cursor comes back; a 3-pixel mouse
# move does not end the show, a 10-pixel one does.
source "$(dirname "$0")/show_common.inc"
show_setup

xdotool mousemove 700 400
show_start
show_wait_slides 3 1
shot="$WORK/slide.png"
/usr/bin/import -window root "$shot"
[ -n "${ORVANE_E2E_KEEP:-}" ] && cp "$shot" "$ORVANE_E2E_KEEP"

mean() { /usr/bin/convert "$shot" -crop "$1" +repage -format "%[fx:mean]" info:; }
dev() { /usr/bin/convert "$shot" -crop "$1" +repage -format "%[fx:standard_deviation]" info:; }
pixel() { /usr/bin/convert "$shot" -crop "1x1+$1+$2" +repage -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

above "$(mean 1920x1080+0+0)" 0.05 || fail "the screen is black"
above "$(dev 1200x600+360+200)" 0.05 || fail "no picture in the middle of the screen"
# The caption: light text in a band along the bottom, above the screen frame.
above "$(dev 1800x24+60+1040)" 0.05 || fail "no caption text along the bottom"
# The screen frame: a dark red outer bevel at the left edge.
read -r r g b <<<"$(pixel 2 540)"
{ [ "$r" -gt 30 ] && [ "$r" -gt $((b + 20)) ] && [ "$r" -gt $((g + 20)) ]; } || fail "no screen frame ($r $g $b)"

start=$(date +%s%3N)
show_stop_with_key
took=$(( $(date +%s%3N) - start ))
[ "$took" -le 1000 ] || fail "key press took $took ms to end the show"

# Mouse: 3 pixels is not enough, 10 pixels is.
show_start
show_wait_slides 10 1
xdotool mousemove_relative -- 3 0
sleep 1.5
show_expect_running "a 3-pixel move ended the show"
xdotool mousemove_relative -- 10 0
show_wait_end 2
[ "$SHOW_RC" = 0 ] || fail "10-pixel move gave '$SHOW_RC'"
echo "show slide and input: ok"
