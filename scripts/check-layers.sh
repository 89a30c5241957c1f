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
[ "$bad" = 0 ] && echo "check-layers: every include points down"
exit "$bad"
