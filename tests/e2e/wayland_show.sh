#!/usr/bin/env bash
# Orvane on a headless sway (Wayland, no X server), run by an unprivileged
# user: the show covers two outputs (one at scale 2) full screen with a
# complete slide on the first and no title bar, a key ends it with status 0,
# a slide at scale 2 looks as at scale 1, swayidle starts the show on idle,
# the settings dialog opens and its Test runs and ends, and with the
# password flag on the dialog says once that Wayland is not locked by it.
set -euo pipefail
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
: "${ORVANE_BUILD_DIR:?}"
here="$(dirname "$0")"
fail() { echo "FAIL: $*"; exit 1; }
. "$here/test_user.inc"
. "$here/sample_cache.inc"
. "$here/pixel_checks.inc"
ORVANE="$ORVANE_BUILD_DIR/orvane"

WORK="$(mktemp -d)"
chmod 755 "$WORK"
SHOTS="$WORK/home/shots"
cleanup() {
    local p running
    [ -n "${ORVANE_E2E_EVIDENCE:-}" ] && cp "$SHOTS"/wayland-*.png "$ORVANE_E2E_EVIDENCE/" 2>/dev/null || true
    # Only programs still running: the number of one already waited for may
    # belong to another check's process by now.
    running="$(jobs -pr)"
    for p in $running; do kill "$p" 2>/dev/null || true; done
    for p in $running; do wait "$p" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT
DHOME="$WORK/home"
mkdir -p "$DHOME/run" "$DHOME/.config/orvane" "$SHOTS"
chmod 700 "$DHOME/run"
DB="$(sample_copy "$DHOME/.local/share")"
settings() {
    printf '[Settings]\nDATABASE=%s\nPATH=%s\nEffectFactor=4\nBackSequence=0\nBackEffect=1\nEffectSequence=2\n' \
        "$DB" "$DHOME/.local/share/orvane" > "$DHOME/.config/orvane/Orvane.ini"
}
settings
# No Xwayland: it would take an X display number at sway's start, which an
# X server another test starts at the same moment may have chosen too.
printf 'output HEADLESS-1 mode 1280x720 position 0 0\nxwayland disable\n' > "$WORK/sway.conf"
chmod 644 "$WORK/sway.conf"
base=("HOME=$DHOME" "PATH=/usr/bin:/bin" "XDG_RUNTIME_DIR=$DHOME/run" "SDL_AUDIODRIVER=dummy")
test_user_setup "$DHOME" "${base[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
"${RUN[@]}" sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
for ((i = 0; i < 100; i++)); do
    sock="$(ls "$DHOME"/run/sway-ipc.*.sock 2>/dev/null | head -1 || true)"
    wl="$(cd "$DHOME/run" && ls wayland-* 2>/dev/null | grep -v lock | head -1 || true)"
    [ -n "$sock" ] && [ -n "$wl" ] && break
    sleep 0.1
done
[ -n "$sock" ] && [ -n "$wl" ] || { cat "$WORK/sway.log"; fail "sway did not start"; }
# From here on, programs of the session: no X server, no platform named.
test_user_setup "$DHOME" "${base[@]}" "WAYLAND_DISPLAY=$wl" "SWAYSOCK=$sock" ORVANE_SHOW_TRACE=1 \
    ORVANE_DIALOG_TRACE=1
"${RUN[@]}" swaymsg create_output >/dev/null
"${RUN[@]}" swaymsg output HEADLESS-2 mode 1280x720 position 1280 0 scale 2 >/dev/null

shot() { "${RUN[@]}" grim -o "$1" "$SHOTS/$2.png" || fail "no screenshot of $1"; }
# key [MODIFIER] KEY: typed with a pause around it, so that the compositor has
# handed the virtual keyboard's keymap to the window before the key comes.
key() {
    if [ $# -eq 2 ]; then
        "${RUN[@]}" wtype -s 300 -M "$1" -k "$2" -m "$1" -s 300
    else
        "${RUN[@]}" wtype -s 300 -k "$1" -s 300
    fi
}
wait_log() {
    local limit=$(($2 * 10)) i
    for ((i = 0; i < limit; i++)); do
        grep -q "$3" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    cat "$1"
    fail "no '$3' within $2 s"
}
ends_ok() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1" && return 0
            fail "$3 ended with status $?"
        fi
        sleep 0.1
    done
    fail "$3 did not end within $2 s"
}
# The windows of ours sway shows, as "output fullscreen-mode name" lines.
views() {
    "${RUN[@]}" swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, output):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        if child.get("type") == "output":
            output = child["name"]
        if child.get("pid"):
            print(output, child.get("fullscreen_mode"), child.get("name"))
        walk(child, output)
walk(json.load(sys.stdin), None)'
}

# The show on two outputs.
"${RUN[@]}" "$ORVANE" /S >"$WORK/show.log" 2>&1 &
show=$!
wait_log "$WORK/show.log" 30 "orvane-show: slide 1 "
sleep 0.5
shot HEADLESS-1 wayland-first
shot HEADLESS-2 wayland-second
views | tee "$WORK/views"
[ "$(grep -c ' 1 ' "$WORK/views")" = 2 ] || fail "not one full-screen window on each output: $(cat "$WORK/views")"
grep -q '^HEADLESS-1 ' "$WORK/views" && grep -q '^HEADLESS-2 ' "$WORK/views" || fail "an output has no window"
check_slide "$SHOTS/wayland-first.png" 1280x720+0+0 "first output"
# No title bar: the slide's screen frame reaches the top edge, as on X11,
# and the caption is whole at the bottom (check_slide).
above "$(stat_of "$SHOTS/wayland-first.png" 1280x4+0+0 'mean.r - mean.b')" 0.1 \
    || fail "the top edge is not the slide's red screen frame"
above "$(stat_of "$SHOTS/wayland-second.png" 1280x720+0+0 mean)" 0.02 && fail "the second output is not covered"
echo "second output covered"
key space
ends_ok "$show" 5 "the show after a key"
echo "a key ends the show with status 0"

# A slide at scale 2 looks as at scale 1: the same frame and caption in the
# same device pixels.
"${RUN[@]}" swaymsg output HEADLESS-1 scale 2 >/dev/null
"${RUN[@]}" "$ORVANE" /S >"$WORK/show2.log" 2>&1 &
show=$!
wait_log "$WORK/show2.log" 30 "orvane-show: slide 1 "
sleep 0.5
shot HEADLESS-1 wayland-scale2
check_slide "$SHOTS/wayland-scale2.png" 1280x720+0+0 "first output at scale 2"
above "$(stat_of "$SHOTS/wayland-scale2.png" 1280x4+0+0 'mean.r - mean.b')" 0.1 \
    || fail "at scale 2 the top edge is not the slide's screen frame"
key Escape
ends_ok "$show" 5 "the show at scale 2"
"${RUN[@]}" swaymsg output HEADLESS-1 scale 1 >/dev/null

# swayidle starts the show after 2 idle seconds.
"${RUN[@]}" swayidle -w timeout 2 "$ORVANE /S >$DHOME/idle.log 2>&1" >"$WORK/swayidle.log" 2>&1 &
idle=$!
wait_log "$DHOME/idle.log" 30 "orvane-show: slide 1 "
echo "swayidle started the show"
key space
for ((i = 0; i < 50; i++)); do pgrep -u "$OWNER" -f "^$ORVANE /S" >/dev/null || break; sleep 0.1; done
pgrep -u "$OWNER" -f "^$ORVANE /S" >/dev/null && fail "the show swayidle started did not end on a key"
kill "$idle"
wait "$idle" 2>/dev/null || true

# The settings dialog, its Test, and Exit; with the password flag on, the
# Wayland notice comes once.
printf '[Desktop]\nScreenSaveUsePassword=1\n' > "$DHOME/.config/orvane/Desktop.ini"
"${RUN[@]}" "$ORVANE" >"$WORK/dialog.log" 2>&1 &
dialog=$!
wait_log "$WORK/dialog.log" 60 "orvane-dialog: shown"
sleep 1
shot HEADLESS-1 wayland-notice
views | grep -q ' Orvane$' || fail "no Wayland notice: $(views)"
key Return
sleep 0.5
views | grep -q ' Orvane$' && fail "the notice did not close"
grep -q '^WaylandLockNotice=1' "$DHOME/.config/orvane/Orvane.ini" || fail "the notice was not remembered"
rm "$DHOME/.config/orvane/Desktop.ini"
key alt t
wait_log "$WORK/dialog.log" 30 "orvane-show: slide 1 "
sleep 0.5
shot HEADLESS-1 wayland-test
check_slide "$SHOTS/wayland-test.png" 1280x720+0+0 "the dialog's Test"
key space
sleep 1
shot HEADLESS-1 wayland-dialog
views | grep -q ' Orvane 2.0$' || fail "the dialog is not back after Test: $(views)"
key alt x
sleep 1
shot HEADLESS-1 wayland-exit
views | grep -q ' Settings$' || fail "Exit did not ask to save the settings: $(views)"
key n
ends_ok "$dialog" 10 "the dialog after Exit"
echo "settings dialog: Test ran and ended, Exit ended the program"
echo PASS
