#!/usr/bin/env bash
# The Playlist Editor from the settings dialog, driven by mouse and keys: a
# new playlist, a MIDI and a wave file added from the file browser, played
# in the editor (SDL's disk driver: the output is not silent); then the
# playlist chosen on the Music tab and applied, and the show plays it.
source "$(dirname "$0")/show_common.inc"
source "$(dirname "$0")/editors_common.inc"
show_setup

MUSIC="$WORK/music"
mkdir -p "$MUSIC"
cp "$XDG_DATA_HOME/orvane/Music/Twinkle.mid" "$MUSIC/a-twinkle.mid"
cp "$XDG_DATA_HOME/orvane/Music/Chimes.wav" "$MUSIC/b-chimes.wav"
show_settings "Music=True
PlayOrder=1
PlayOnce=False
Delay=60
[frmPlay]
PATH=$MUSIC"
export SDL_AUDIODRIVER=disk

# loud FILE: true when the raw 16-bit output holds more than a little sound.
loud() {
    [ -s "$1" ] || return 1
    od -An -t d2 -v -w2 "$1" | awk '$1 > 300 || $1 < -300 { n++ } END { exit !(n > 2000) }'
}

xdotool mousemove 5 5
SDL_DISKAUDIOFILE="$WORK/editor.raw" config_start
wait_control frmORV95 tabORV95
keys frmORV95 alt+m
wait_control frmORV95 cmdEditPlaylist
click frmORV95 cmdEditPlaylist
wait_control frmPlay cmdNew
sleep 1

# New: the name box proposes "None"; the answer replaces it.
click frmPlay cmdNew
timeout 10 xdotool search --sync --onlyvisible --name "Playlist Name" >/dev/null || fail "no name box"
sleep 0.5
xdotool key --delay 80 ctrl+a E 2 E Return
sleep 0.8
LIST=$(sqlite3 "$DB" "SELECT ID FROM Playlists WHERE Name='E2E'")
[ -n "$LIST" ] || fail "the playlist was not created: $(sqlite3 "$DB" 'SELECT * FROM Playlists')"

# The first file, then the next one, each added with the add button.
click_at frmPlay filMidi 0 0.3 0.06
click frmPlay cmdAddSong
click_at frmPlay filMidi 0 0.3 0.06
xdotool key Down
sleep 0.3
click frmPlay cmdAddSong
songs=$(sqlite3 "$DB" "SELECT FileName FROM Songs WHERE PlaylistID=$LIST ORDER BY ID" | tr '\n' ' ')
[ "$songs" = "$MUSIC/a-twinkle.mid $MUSIC/b-chimes.wav " ] || fail "songs of the playlist: '$songs' $(sqlite3 "$DB" 'SELECT * FROM Songs')"

# Play the playlist from its first song.
click_at frmPlay dblSongs 0 0.5 0.05
click frmPlay "btnPlay(0)"
sleep 4
shot frmPlay playlist-playing
# Play of the playlist is down (pressed in, darker), its Pause is up.
read -r wx wy _ <<<"$(geometry frmPlay frmPlay)"
grey() {
    local x y
    read -r x y <<<"$(point frmPlay "$1" 0 0.2 0.25)"
    rgb "$SHOT" $((x - wx)) $((y - wy)) | cut -d' ' -f1
}
[ "$(grey "btnPlay(0)")" -lt $(( $(grey "btnPause(0)") - 12 )) ] || fail "Play does not show as down"
click frmPlay "btnStop(0)"
loud "$WORK/editor.raw" || fail "the editor played nothing audible"

# Back in the dialog: choose the playlist on the Music tab and apply.
click frmPlay cmdExit
wait_control frmORV95 dbcPlaylist
click frmORV95 dbcPlaylist
sleep 0.5
xdotool key --delay 80 End Return
sleep 0.5
shot frmORV95 music-tab
click frmORV95 cmdApply
grep -qi "^Playlist=$LIST\$" "$XDG_CONFIG_HOME/orvane/Orvane.ini" ||
    fail "Apply did not keep the playlist: $(grep -i playlist "$XDG_CONFIG_HOME/orvane/Orvane.ini")"
click frmORV95 cmdExit
# "Save Settings? [Y/N]": yes, once more.
timeout 10 xdotool search --sync --onlyvisible --name "Settings" >/dev/null || fail "no save question"
sleep 0.3
xdotool key Return
show_wait_end 10
[ "$SHOW_RC" = 0 ] || fail "the settings dialog did not end ($SHOW_RC)"

# The show plays the chosen playlist.
SDL_DISKAUDIOFILE="$WORK/show.raw" show_start
show_wait_slides 10 1
sleep 4
show_stop_with_key
loud "$WORK/show.raw" || fail "the show played nothing audible"
echo "playlist editor: ok"
