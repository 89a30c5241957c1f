#!/usr/bin/env bash
# Orvane as a display mode of a real XScreenSaver, run by an unprivileged
# user with a throw-away HOME whose .xscreensaver names Orvane as the only
# mode. Activated: a slide comes (the first start also copies the
# installed sample content); deactivated: no Orvane process 2 s later. The
# preview pane of xscreensaver-settings shows a slide too, and killing the
# settings program (which destroys the pane) ends the preview.
source "$(dirname "$0")/desktop_common.inc"
desk_setup
[ -x "$INSTALLED/bin/orvane" ] || fail "no installed program in $INSTALLED"
cat > "$DHOME/.xscreensaver" <<EOT
mode: one
selected: 0
timeout: 0:30:00
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
programs: "Orvane" $INSTALLED/bin/orvane --root \\n
EOT
[ "$OWNER" = "$(id -un)" ] || chown "$OWNER:" "$DHOME/.xscreensaver"

desk_bg xscreensaver --no-splash >"$WORK/xscreensaver.log" 2>&1
for ((i = 0; i < 200; i++)); do
    "${RUN[@]}" xscreensaver-command -version >/dev/null 2>&1 && break
    sleep 0.1
done
"${RUN[@]}" xscreensaver-command -version >/dev/null 2>&1 || { cat "$WORK/xscreensaver.log"; fail "XScreenSaver did not start"; }
"${RUN[@]}" xscreensaver-command -activate >/dev/null
wait_slide "$WORK/xscreensaver.log" 20
[ -n "$(own_programs "$INSTALLED/bin/orvane --root")" ] || fail "orvane is not running with --root"
[ -f "$DHOME/.local/share/orvane/ORV.MDB" ] || fail "the first start did not copy the sample content"
shot="$WORK/xscreensaver-active.png"
/usr/bin/import -window root "$shot"
check_slide "$shot" 1280x720+0+0 "XScreenSaver"

"${RUN[@]}" xscreensaver-command -deactivate >/dev/null
wait_no_orvane 2 "orvane still runs 2 s after deactivation"
echo "deactivated: no orvane process"

# The preview pane: the settings program runs the selected mode with
# --window-id in a small window of its own.
desk_bg xscreensaver-settings >"$WORK/settings.log" 2>&1
settings=$!
wait_slide "$WORK/settings.log" 15
args="$(own_programs "^$INSTALLED/bin/orvane")"
[ -n "$args" ] || fail "no preview process"
pane="$(grep -o -- '--window-id 0x[0-9A-Fa-f]*' <<<"$args" | cut -d' ' -f2)"
[ -n "$pane" ] || fail "the preview was not started with --window-id: $args"
read -r w h x y < <(xwininfo -id "$pane" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print w, h, x, y}')
[ "$w" -lt 1280 ] || fail "the preview pane is not small (${w}x${h})"
shot="$WORK/xscreensaver-preview.png"
/usr/bin/import -window root "$shot"
check_slide "$shot" "${w}x${h}+${x}+${y}" "preview pane ${w}x${h}"

kill -9 "$settings"
wait_no_orvane 2 "the preview still runs 2 s after its window was destroyed"
echo "preview ended with its window"
"${RUN[@]}" xscreensaver-command -exit >/dev/null 2>&1 || true
echo "xscreensaver mode: ok"
