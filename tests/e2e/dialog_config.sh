#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings dialog under a real X server: ./run.sh with no arguments
# opens it; a delay typed and applied lands in Orvane.ini; Test runs the
# show, a key ends it and the dialog is back on screen; F1 opens the help
# viewer at the focused control's topic; a right click opens the popup menu;
# Exit answered No ends the program. Then: an empty Collections table gets
# "Private Collection" 65000; the web button opens the page through a
# stand-in handler, and with no handler shows the "ERROR" box while the
# dialog stays up.
source "$(dirname "$0")/show_common.inc"
show_setup
export ORVANE_DIALOG_TRACE=1 ORVANE_LAYOUT_TRACE=1
INI="$XDG_CONFIG_HOME/orvane/Orvane.ini"
sqlite3 "$DB" "UPDATE Images SET [Order] = 0 WHERE ID NOT IN (SELECT ID FROM Images WHERE [Order] > 0 LIMIT 3)"

# start_dialog CMD...: starts the program, waits for the dialog; PID, LOG, WID.
# run.sh first checks the build and writes the sample content into this
# test's fresh data folder, which takes a while on a busy machine.
start_dialog() {
    LOG="$WORK/dialog.$RANDOM.log"
    "$@" 2>"$LOG" &
    PID=$!
    for _ in $(seq 1 2400); do
        grep -q '^orvane-dialog: shown' "$LOG" && break
        kill -0 "$PID" 2>/dev/null || { cat "$LOG"; fail "the program ended before the dialog showed"; }
        sleep 0.1
    done
    grep -q '^orvane-dialog: shown' "$LOG" || fail "no dialog within 240 s"
    WID="$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$PID" --name '^  Orvane 2.0$' | head -1)"
    [ -n "$WID" ] || fail "no dialog window"
}

# on_screen WINDOW: the window is mapped and viewable.
on_screen() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# key WINDOW KEYS...
key() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; xdotool key --delay 80 "${@:2}"; }

# control NAME: "x y w h" of a control of the dialog as last laid out; the
# dialog is nudged first so the trace reports the tab in front.
control() {
    local x y
    read -r x y < <(xdotool getwindowgeometry --shell "$WID" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
    xdotool windowmove --sync "$WID" $((x + 1)) "$y" 2>/dev/null || xdotool windowmove "$WID" $((x + 1)) "$y"
    sleep 0.5
    grep "^orvane-layout: frmORV95 $1 " "$LOG" | tail -1 | cut -d' ' -f4-
}

click_control() {
    local x y w h
    read -r x y w h < <(control "$1")
    [ -n "${h:-}" ] || fail "control $1 not laid out"
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click "${2:-1}"
}

# --- 1. ./run.sh opens the dialog --------------------------------------
if [ "$(cd "$ORVANE_SOURCE_DIR/build" 2>/dev/null && pwd -P)" = "$(cd "$ORVANE_BUILD_DIR" && pwd -P)" ]; then
    start_dialog "$ORVANE_SOURCE_DIR/run.sh"
else
    start_dialog "$ORVANE"
fi
PID="$(xdotool getwindowpid "$WID")"
echo "dialog on screen"

# --- 2. a delay typed and applied without leaving the box ---------------
key "$WID" alt+d
sleep 0.3
click_control txtDelay
xdotool key --delay 60 ctrl+a 4 5 alt+a
sleep 0.5
grep -q '^Delay=45$' "$INI" || { cat "$INI"; fail "Delay=45 not stored by Apply"; }
key "$WID" ctrl+a 1 0 alt+a
sleep 0.5
grep -q '^Delay=30$' "$INI" || { cat "$INI"; fail "Delay 10 applied was not raised to 30"; }
echo "apply stores the delay"

# --- 3. Test: the show runs, a key ends it, the dialog comes back -------
key "$WID" alt+t
for _ in $(seq 1 300); do grep -q '^orvane-show: slide 1 ' "$LOG" && break; sleep 0.1; done
grep -q '^orvane-show: slide 1 ' "$LOG" || { cat "$LOG"; fail "the test show showed no slide"; }
on_screen "$WID" && fail "the dialog stayed up during the test show"
xdotool key space
for _ in $(seq 1 100); do on_screen "$WID" && break; sleep 0.1; done
on_screen "$WID" || fail "the dialog did not come back after the show"
kill -0 "$PID" || fail "the program ended with the test show"
echo "test show returns to the dialog"

# --- 4. F1 on the delay box opens its help topic -----------------------
key "$WID" alt+d
click_control txtDelay
xdotool key F1
title="$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' "$ORVANE_BUILD_DIR/help/topics/1011.html" | head -1)"
[ -n "$title" ] || fail "help page 1011 has no title"
list_windows() { for w in $(xdotool search --onlyvisible --pid "$PID" '' 2>/dev/null); do echo "  $w '$(xdotool getwindowname "$w")'"; done; }
found=""
for _ in $(seq 1 50); do
    for w in $(xdotool search --onlyvisible --pid "$PID" '' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w")" = "$title" ] && found="$w"
    done
    [ -n "$found" ] && break
    sleep 0.2
done
[ -n "$found" ] || { list_windows; fail "F1 opened no help window at topic 1011 '$title'"; }
echo "F1 shows topic 1011"

# --- 5. a right click opens the popup menu -----------------------------
before="$(xdotool search --onlyvisible --pid "$PID" '' 2>/dev/null | wc -l)"
click_control SSFrame2 3
sleep 0.5
after="$(xdotool search --onlyvisible --pid "$PID" '' 2>/dev/null | wc -l)"
(( after > before )) || fail "no popup menu after a right click ($before -> $after windows)"
xdotool key Escape
echo "right click opens the popup menu"

# --- 6. Exit answered No ends the program, the placement stored --------
key "$WID" alt+x
BOX="$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$PID" --name '^Settings$' | head -1)" ||
    fail "Exit asked nothing"
key "$BOX" Escape
for _ in $(seq 1 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the program did not end after Exit"
wait "$PID" || fail "exit status $?"
grep -qi '^\[frmORV95\]' "$INI" || fail "no placement stored"
grep -q '^Delay=30$' "$INI" || fail "Exit answered No changed the settings"
echo "exit ends the program"

# --- 7. empty Collections; the web page through a stand-in handler ------
sqlite3 "$DB" "DELETE FROM Collections"
mkdir -p "$WORK/handler"
printf '#!/bin/sh\necho "$1" > "%s/opened"\n' "$WORK" > "$WORK/handler/xdg-open"
chmod +x "$WORK/handler/xdg-open"
start_dialog env PATH="$WORK/handler:/usr/bin:/bin" "$ORVANE"
[ "$(sqlite3 "$DB" "SELECT ID || '|' || Name FROM Collections")" = "65000|Private Collection" ] ||
    fail "no Private Collection 65000"
key "$WID" alt+b
click_control cmdWeb
for _ in $(seq 1 50); do [ -s "$WORK/opened" ] && break; sleep 0.1; done
grep -qi 'WEB/ORVANE.HTM$' "$WORK/opened" 2>/dev/null || fail "the handler was not asked to open the page"
echo "web page opened by the desktop's handler"
kill "$PID"; wait "$PID" 2>/dev/null || true

# --- 8. no handler: the ERROR box, the dialog stays -----------------------
start_dialog env PATH=/nonexistent "$ORVANE"
key "$WID" alt+b
click_control cmdWeb
BOX="$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$PID" --name '^ERROR$' | head -1)" ||
    fail "no ERROR box without a handler"
key "$BOX" Return
sleep 0.5
on_screen "$WID" || fail "the dialog went away after the ERROR box"
kill "$PID"; wait "$PID" 2>/dev/null || true
echo "dialog e2e: ok"
