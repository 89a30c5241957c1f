#!/usr/bin/env bash
# Two monitors as XScreenSaver drives them: one window per monitor (two
# plain windows here) and one Orvane per window, both started at once with
# $XSCREENSAVER_WINDOW and --root, music on. Each shows its own slide at its
# window's size; exactly one of them plays music. SIGTERM ends a show with
# status 0 at once and gives the music up: a show started after it plays.
source "$(dirname "$0")/desktop_common.inc"
desk_setup
[ -x "$INSTALLED/bin/orvane" ] || fail "no installed program in $INSTALLED"
mkdir -p "$DHOME/.config/orvane"
printf '[Settings]\nMusic=True\nPlaylist=1\nPlayOrder=1\n' >"$DHOME/.config/orvane/Orvane.ini"
[ "$OWNER" = "$(id -un)" ] || chown -R "$OWNER:" "$DHOME"

xmessage -geometry 640x360+0+0 -name monitorA "A" 2>/dev/null &
xmessage -geometry 640x360+640+360 -name monitorB "B" 2>/dev/null &
a="$(xdotool search --sync --classname monitorA | head -1)"
b="$(xdotool search --sync --classname monitorB | head -1)"
hexa=$(printf '0x%x' "$a"); hexb=$(printf '0x%x' "$b")

# The first start copies the sample once, under its lock, for both.
"${RUN[@]}" XSCREENSAVER_WINDOW="$hexa" "$INSTALLED/bin/orvane" --root 2>"$WORK/a.log" &
pida=$!
"${RUN[@]}" XSCREENSAVER_WINDOW="$hexb" "$INSTALLED/bin/orvane" --root 2>"$WORK/b.log" &
pidb=$!
wait_slide "$WORK/a.log" 20
wait_slide "$WORK/b.log" 20
shot="$WORK/two-monitors.png"
/usr/bin/import -window root "$shot"
check_slide "$shot" 640x360+0+0 "monitor A"
check_slide "$shot" 640x360+640+360 "monitor B"

# Music: a process that plays has SDL's audio thread.
plays() { grep -q '^SDLAudio' /proc/"$1"/task/*/comm 2>/dev/null; }
sleep 1
n=0; player=
for p in $pida $pidb; do if plays "$p"; then n=$((n + 1)); player=$p; fi; done
[ "$n" -eq 1 ] || fail "$n shows play music, not one"
echo "one show plays music"

# SIGTERM: a clean end, and the music is free for the next show.
start=$(date +%s%3N)
kill -TERM "$player"
rc=0; wait "$player" || rc=$?
[ "$rc" -eq 0 ] || fail "SIGTERM gave exit status $rc"
echo "SIGTERM ended the show in $(( $(date +%s%3N) - start )) ms"
[ "$player" = "$pida" ] && host="$hexa" || host="$hexb"
"${RUN[@]}" XSCREENSAVER_WINDOW="$host" "$INSTALLED/bin/orvane" --root 2>"$WORK/c.log" &
pidc=$!
wait_slide "$WORK/c.log" 20
sleep 1
plays "$pidc" || fail "the show started after the player ended plays no music"
echo "the next show took the music over"

# A window that does not exist, or none named: a message and a failure
# status for the host's log, no show.
rc=0; "${RUN[@]}" XSCREENSAVER_WINDOW=0x1fffffe "$INSTALLED/bin/orvane" --root 2>"$WORK/d.log" || rc=$?
[ "$rc" -ne 0 ] && grep -q "no window 0x1fffffe" "$WORK/d.log" || fail "a missing window gave status $rc"
rc=0; "${RUN[@]}" "$INSTALLED/bin/orvane" --window-id 2>"$WORK/e.log" || rc=$?
[ "$rc" -ne 0 ] && grep -q "needs a window number" "$WORK/e.log" || fail "--window-id alone gave status $rc"
echo "missing windows: refused"
echo "two monitors: ok"
