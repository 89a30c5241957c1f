#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it, or one
# beside it in the same layer. Dependencies point one way: from the entry
# point (main) down through the windows (show, library, sequence, dialogs) and
# the shared middle (app, slide, folders) to kit, store and platform.
#   scripts/check-layers.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"

declare -A may=(
  [main]="show library sequence dialogs app slide folders kit store platform"
  [show]="app slide folders kit store platform"
  [library]="app slide folders kit store platform"
  [sequence]="app slide folders kit store platform"
  [dialogs]="app slide folders kit store platform"
  [app]="kit store platform"
  [slide]="kit store platform"
  [folders]="kit store platform"
  [kit]="platform"
  [store]="platform"
  [platform]=""
)

bad=0
for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  if [ -z "${may[$folder]+known}" ]; then
    echo "check-layers: src/$folder is in no layer; give it one in $0"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    [[ "$rest" =~ \#[[:space:]]*include[[:space:]]*\"([a-z]+)/ ]] || continue
    used="${BASH_REMATCH[1]}"
    [ "$used" = "$folder" ] && continue
    [ -z "${may[$used]+known}" ] && continue
    case " ${may[$folder]} " in
      *" $used "*) ;;
      *) echo "check-layers: ${file#"$src"/}:$line: src/$folder may not include src/$used (${rest#*:})"; bad=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" || true)
done
# Link lines: each folder links exactly the folders whose headers it reads,
# itself or through the headers of those folders (the build gives a folder
# only the headers of what it links, so the other direction cannot compile).
declare -A headerUses=()
for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  headerUses[$folder]="$(grep -rhoE --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" \
    | sed -E 's/.*"([a-z]+)\/.*/\1/' | sort -u | tr '\n' ' ' || true)"
done
for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  [ -n "${may[$folder]+known}" ] && [ -f "$dir/CMakeLists.txt" ] || continue
  declare -A reach=()
  todo="$(grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" | sed -E 's/.*"([a-z]+)\/.*/\1/' | sort -u || true)"
  while [ -n "$todo" ]; do
    next=""
    for used in $todo; do
      [ "$used" = "$folder" ] || [ -z "${may[$used]+known}" ] || [ -n "${reach[$used]+seen}" ] && continue
      reach[$used]=1
      next="$next ${headerUses[$used]}"
    done
    todo="$next"
  done
  linked=" "
  for name in $(grep -oE '\borvane_[a-z]+\b' "$dir/CMakeLists.txt" | sed 's/^orvane_//' | sort -u || true); do
    [ "$name" != "$folder" ] && [ -n "${may[$name]+known}" ] && linked="$linked$name "
  done
  for used in "${!reach[@]}"; do
    case "$linked" in *" $used "*) ;; *) echo "check-layers: src/$folder reads src/$used headers but does not link orvane_$used"; bad=1 ;; esac
  done
  for name in $linked; do
    [ -n "${reach[$name]+seen}" ] || { echo "check-layers: src/$folder links orvane_$name but uses none of its headers"; bad=1; }
  done
  unset reach
done

[ "$bad" = 0 ] && echo "check-layers: every include points down and every link line matches its includes"
exit "$bad"
