#!/usr/bin/env bash
# Soak run of the show: at least 20 minutes (SOAK_MINUTES) at Delay 1 under
# a private X server, over the sample pictures mixed with missing, damaged and stored
# damaged pictures. Reports the slides shown and the memory at the start and
# the end; fails on a crash, a stall (no slide for 30 s) or memory that grew
# by more than 20 %.
#   scripts/soak.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
minutes="${SOAK_MINUTES:-20}"
if [ -z "${ORVANE_SOAK_INNER:-}" ]; then
    export ORVANE_SOAK_INNER=1
    exec "$(dirname "$0")/../tests/common/xvfb.sh" "-screen 0 1920x1080x24" bash "$0" "$build"
fi
unset QT_QPA_PLATFORM
work="$(mktemp -d)"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp"
export ORVANE_WINDIR="$work/windows" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy ORVANE_SHOW_TRACE=1
mkdir -p "$XDG_CONFIG_HOME/orvane" "$XDG_DATA_HOME" "$TMPDIR" "$ORVANE_WINDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$build/orvane-sample" --data "$XDG_DATA_HOME/orvane" --windir "$ORVANE_WINDIR" >/dev/null
db="$XDG_DATA_HOME/orvane/ORV.MDB"
head -c 4000 /dev/urandom > "$work/noise.jpg"
jpg="$(ls "$XDG_DATA_HOME"/orvane/Pictures/*.jpg | head -1)"
head -c 3000 "$jpg" > "$work/cut.jpg"
sqlite3 "$db" "UPDATE Images SET FileName = '$work/missing.bmp' WHERE ID % 7 = 1 AND FileName <> '';
               UPDATE Images SET FileName = '$work/noise.jpg' WHERE ID % 7 = 2 AND FileName <> '';
               UPDATE Images SET FileName = '$work/cut.jpg' WHERE ID % 7 = 3 AND FileName <> '';
               UPDATE Images SET Image = randomblob(3000) WHERE ID % 5 = 4 AND (FileName IS NULL OR FileName = '');"
printf '[Settings]\nDATABASE=%s\nPATH=%s\nDelay=1\nMusic=True\nPlaylist=1\nPlayOrder=0\n' \
    "$db" "$XDG_DATA_HOME/orvane" > "$XDG_CONFIG_HOME/orvane/Orvane.ini"

log="$work/show.log"
"$build/orvane" /S 2>"$log" &
pid=$!
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0; }
slides() { grep -c '^orvane-show: slide' "$log" || true; }

sleep 60
start_rss=$(rss)
end=$(( $(date +%s) + minutes * 60 - 60 ))
last=$(slides); last_change=$(date +%s)
while [ "$(date +%s)" -lt "$end" ]; do
    sleep 10
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the show ended (crash?)"; tail "$log"; exit 1; }
    now=$(slides)
    if [ "$now" != "$last" ]; then last=$now; last_change=$(date +%s); fi
    [ $(( $(date +%s) - last_change )) -le 30 ] || { echo "FAIL: no slide for 30 s"; exit 1; }
done
end_rss=$(rss)
total=$(slides)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
echo "soak.minutes: $minutes"
echo "soak.slides: $total"
echo "soak.rss_kb.start: $start_rss"
echo "soak.rss_kb.end: $end_rss"
[ "$end_rss" -le $(( start_rss * 12 / 10 )) ] || { echo "FAIL: memory grew"; exit 1; }
echo "soak: ok"
