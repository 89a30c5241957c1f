#!/usr/bin/env bash
# Several screens on one PostgreSQL library: the sample content copied onto
# a server with orvane-copy, three shows and the settings dialog, each as a
# computer of its own (own settings and run folders), all naming the server.
# A caption and effect changed on the server (psql, as another computer's
# editor would write them) reach every show by its next slide; the server
# stopped and started again under the shows leaves them running and
# showing, and a change after it reaches them too; a show started while the
# server is away waits for it and then shows the library.
# Ends with status 77 (skipped) when the PostgreSQL programs are missing.
# ORVANE_E2E_SHOTS=DIR keeps the screenshots and the programs' traces.
PG_BIN="${ORVANE_PG_BIN:-/usr/lib/postgresql/15/bin}"
if [ ! -x "$PG_BIN/initdb" ] || [ ! -x "$PG_BIN/pg_ctl" ] || [ ! -x "$PG_BIN/psql" ]; then
    echo "SKIP: no PostgreSQL programs in $PG_BIN"
    exit 77
fi
source "$(dirname "$0")/show_common.inc"
show_setup
SHOTS="${ORVANE_E2E_SHOTS:-$WORK/shots}"
mkdir -p "$SHOTS"
shot() { import -window root "$SHOTS/$1.png"; }

# --- the server and the library on it ----------------------------------------
# Not under $WORK: the server runs as an unprivileged user when we are root.
PGDIR="$(mktemp -d /tmp/orvane-e2e-pg.XXXXXX)"
SERVER="$(dirname "$0")/../common/pg-server.sh"
pids=()
cleanup() {
    # Only programs still running: the number of one already waited for may
    # belong to another check's process by now.
    for p in $(jobs -pr); do kill "$p" 2>/dev/null || true; done
    [ -z "${ORVANE_E2E_SHOTS:-}" ] || cp "$WORK"/*.log "$SHOTS/" 2>/dev/null || true
    bash "$SERVER" stop "$PGDIR"
    show_cleanup
}
trap cleanup EXIT
bash "$SERVER" start "$PGDIR"
[ -S "$PGDIR/.s.PGSQL.5432" ] || fail "the PostgreSQL server did not start"
LIBRARY="host=$PGDIR user=orvane dbname=orvane"
q() { "$PG_BIN/psql" -h "$PGDIR" -U orvane -d orvane -qAt -v ON_ERROR_STOP=1 -c "$1"; }

"$ORVANE_BUILD_DIR/orvane-copy" "$DB" "$LIBRARY" || fail "orvane-copy failed"
pictures="$(sqlite3 "$DB" "SELECT COUNT(*) FROM Images WHERE [Order] > 0")"
[ "$(q 'SELECT COUNT(*) FROM "Images" WHERE "Order" > 0')" = "$pictures" ] ||
    fail "the server holds other pictures than the file"
echo "the sample library was copied onto the server: $pictures pictures in the show"
# The file is out of the way: every screen reads the server alone.
mv "$DB" "$DB.copied"

# Slides every three seconds; each picture keeps its own effect.
DB="$LIBRARY"
show_settings "Delay=3
DisplaySequence=1
Marquee=True"
sed -i 's/^EffectSequence=.*/EffectSequence=1/' "$XDG_CONFIG_HOME/orvane/Orvane.ini"
export ORVANE_DIALOG_TRACE=1

# start_computer NAME ARGS...: the program with its own settings and run
# folders (one instance per user), its trace in $WORK/NAME.log.
start_computer() {
    local name="$1" home="$WORK/$1"
    shift
    mkdir -p "$home/config/orvane" "$home/run" "$home/tmp"
    chmod 700 "$home/run"
    cp "$XDG_CONFIG_HOME/orvane/Orvane.ini" "$home/config/orvane/"
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" \
        "$ORVANE" "$@" 2>"$WORK/$name.log" &
    pids+=($!)
}

start_computer dialog /C
for _ in $(seq 1 1200); do
    grep -q '^orvane-dialog: shown' "$WORK/dialog.log" && break
    kill -0 "${pids[0]}" 2>/dev/null || { cat "$WORK/dialog.log"; fail "the settings dialog ended"; }
    sleep 0.1
done
grep -q '^orvane-dialog: shown' "$WORK/dialog.log" || fail "no settings dialog"
SHOWS=(show1 show2 show3)
for s in "${SHOWS[@]}"; do start_computer "$s" /S; done

# last_slide SHOW: the number of its last complete slide (0 before one).
last_slide() { awk '/^orvane-show: slide / { n = $3 } END { print n + 0 }' "$WORK/$1.log"; }

# wait_slide SHOW N SECONDS: that show has shown slide N; no program has ended.
wait_slide() {
    local i p
    for ((i = 0; i < $3 * 10; i++)); do
        for p in "${pids[@]}"; do
            kill -0 "$p" 2>/dev/null || { tail -n 5 "$WORK"/*.log; fail "a program ended"; }
        done
        [ "$(last_slide "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    tail -n 5 "$WORK/$1.log"
    fail "$1 did not reach slide $2 within $3 s"
}

# look SHOW N: "EFFECT CAPTION" of slide N.
look() { sed -n "s/^orvane-show: look $2 effect \([^ ]*\) caption /\1 /p" "$WORK/$1.log" | tail -1; }

for s in "${SHOWS[@]}"; do wait_slide "$s" 2 120; done
for s in "${SHOWS[@]}"; do
    grep -q '^orvane-show: slide [0-9]* none$' "$WORK/$s.log" && fail "$s showed a slide without a picture"
done
echo "three shows run on the server beside the settings dialog"

# change CAPTION EFFECT SECONDS: every picture of the show is given them.
# Without SECONDS each show must have them on the slide after the one
# changing now; with it, on a slide within that time.
change() {
    local s n want="$2 $1" i
    declare -A after
    for s in "${SHOWS[@]}"; do after[$s]=$(($(last_slide "$s") + 2)); done
    q "UPDATE \"Images\" SET \"Title\" = '$1', \"Artist\" = NULL, \"Model\" = NULL, \"Effect\" = $2"
    for s in "${SHOWS[@]}"; do
        if [ -n "${3:-}" ]; then
            for ((i = 0; i < $3 * 10; i++)); do
                [ "$(look "$s" "$(last_slide "$s")")" = "$want" ] && break
                sleep 0.1
            done
            n="$(last_slide "$s")"
        else
            n=${after[$s]}
            wait_slide "$s" "$n" 60
        fi
        [ "$(look "$s" "$n")" = "$want" ] || {
            grep '^orvane-show: look' "$WORK/$s.log" | tail -n 4
            fail "$s: slide $n shows \"$(look "$s" "$n")\", not \"$want\""
        }
    done
}

change "Changed on another screen" 7
shot 1-changed-caption
echo "a caption and effect changed on the server reached all three shows by their next slide"

# --- the server stops and comes back ----------------------------------------
bash "$SERVER" pause "$PGDIR"
# A screen that wakes while the server is away starts all the same.
start_computer late /S
stopped=()
for s in "${SHOWS[@]}"; do stopped+=("$(last_slide "$s")"); done
sleep 8
i=0
for s in "${SHOWS[@]}"; do
    [ "$(last_slide "$s")" -gt "${stopped[$i]}" ] || fail "$s showed no slide while the server was stopped"
    i=$((i + 1))
done
shot 2-server-stopped
bash "$SERVER" resume "$PGDIR"
echo "the shows went on while the server was stopped"
# A show tries the server again at growing spaces while it is away (at most
# half a minute).
change "Back on the server" 12 60
shot 3-server-back
echo "after the server came back, a change reached all three shows"
for ((i = 0; i < 600; i++)); do
    [ "$(look late "$(last_slide late)")" = "12 Back on the server" ] && break
    sleep 0.1
done
[ "$(look late "$(last_slide late)")" = "12 Back on the server" ] || fail "the show started without its server shows \"$(look late "$(last_slide late)")\""
echo "a show started while the server was away showed the library once it came back"
# picture SHOW N: the picture of slide N.
picture() { awk -v n="$2" '$1 == "orvane-show:" && $2 == "slide" && $3 == n { print $4 }' "$WORK/$1.log"; }
for s in "${SHOWS[@]}"; do
    n="$(last_slide "$s")"
    was="$(picture "$s" "$n")"
    for ((i = 0; i < 300; i++)); do
        m="$(last_slide "$s")"
        [ "$m" -gt "$n" ] && [ "$(picture "$s" "$m")" != "$was" ] && break
        sleep 0.1
    done
    [ "$(picture "$s" "$(last_slide "$s")")" != "$was" ] || fail "$s shows no other picture after the server came back"
done
echo "the shows moved on to other pictures"

for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || fail "a program ended"; done
echo "PASS"
