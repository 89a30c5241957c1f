#!/usr/bin/env bash
# Runs a command under a private X server, as xvfb-run does:
#   xvfb.sh "SERVER ARGUMENTS" COMMAND [ARGS...]
# The server takes the first free display number itself (-displayfd) and
# says which. With xvfb-run -a, two checks starting at the same moment could
# both pick one number: the second server failed, and its check ran on the
# first one's display until that check ended and took the server with it.
set -euo pipefail
server_args=$1
shift
dir="$(mktemp -d)"
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
: >"$dir/display"
# (The arguments are words on purpose: "-screen 0 1280x720x24".)
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
number=
for ((i = 0; i < 200; i++)); do
    read -r number <"$dir/display" || true
    [ -n "$number" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "xvfb.sh: the X server did not start:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    sleep 0.05
done
[ -n "$number" ] || { echo "xvfb.sh: the X server gave no display number within 10 s" >&2; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY
rc=0
"$@" || rc=$?
exit "$rc"
