#!/usr/bin/env bash
# The shared sample cache made by several checks at once: each gets a whole
# one, and a cache left half made is made again.
set -euo pipefail
: "${ORVANE_BUILD_DIR:?}"
. "$(dirname "$0")/sample_cache.inc"
fail() { echo "FAIL: $*"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cache="$work/cache"

# Each maker looks at the cache it was given the moment it gets it, while the
# others may still be making or replacing theirs.
take() {
    local got
    got="$(sample_cache "$cache")"
    sample_whole "$got" || { echo "not whole: $got"; exit 1; }
    ls "$got/orvane/Pictures" | wc -l > "$work/count.$1"
}
pids=()
for i in 1 2 3; do take "$i" & pids+=($!); done
for p in "${pids[@]}"; do wait "$p" || fail "a maker side by side did not get a whole sample"; done
[ "$(cat "$work"/count.* | sort -u | wc -l)" -eq 1 ] || fail "the makers saw different samples"
[ -z "$(ls -d "$cache".tmp.* 2>/dev/null)" ] || fail "a half-made copy was left beside the cache"

# A cache some earlier run left without its pictures is made again.
rm -rf "$cache/orvane/Pictures"
got="$(sample_cache "$cache")"
sample_whole "$got" || fail "a half-made cache was used as it was"
echo "PASS"
