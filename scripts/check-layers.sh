#!/usr/bin/env bash
# Checks that no include runs back up: the editor (ui/) may include the processor and the engine, the
# processor the engine, the engine nothing of ours; inside a layer, a folder includes only from itself and
# the folders before it in the order below. Prints every include that breaks this and fails if any does.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=(
  [engine/core]=10 [engine/filter]=11 [engine/detect]=12 [engine/stages]=13 [engine/pipeline]=14
  [processor/params]=20 [processor/state]=21 [processor/presets]=22 [processor/reference]=23
  [processor/plugin]=24
  [ui/params]=30 [ui/widgets]=31 [ui/cards]=32 [ui/display]=33 [ui/root]=34
)

folderRank() {
  local folder="${1%/*}"
  if [[ -z "${rank[$folder]:-}" ]]; then
    echo "unknown folder: $folder (give it a place in scripts/check-layers.sh)" >&2
    exit 2
  fi
  echo "${rank[$folder]}"
}

bad=0
while IFS= read -r file; do
  own=$(folderRank "$file")
  while IFS= read -r included; do
    [[ "$included" =~ ^(engine|processor|ui)/ ]] || continue
    theirs=$(folderRank "$included")
    # Across layers only downwards; within a layer only to the same folder or one before it.
    if (( theirs / 10 > own / 10 || (theirs / 10 == own / 10 && theirs > own) )); then
      echo "$file includes $included"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find engine processor ui -mindepth 2 -name '*.h' -o -mindepth 2 -name '*.cpp' | sort)

if ((bad)); then
  echo "includes that run back up (see the order in scripts/check-layers.sh)"
  exit 1
fi
