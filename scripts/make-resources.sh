#!/usr/bin/env bash
# Regenerates the two embedded resources under resources/. Run by hand when one of them changes;
# the results are committed, so a normal build needs neither npm nor fonttools nor librsvg.
#   - Michroma-Regular.ttf: the Latin woff of the npm package @fontsource/michroma (SIL Open Font
#     License, text in resources/Michroma-OFL.txt) unpacked to TrueType with python3-fonttools.
#   - tillmosslogo.png: the maker's name, drawn by us in resources/tillmosslogo.svg, rendered at
#     242 x 63 with rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent @fontsource/michroma >/dev/null && tar xzf fontsource-michroma-*.tgz)
/usr/bin/python3 - "$work/package/files/michroma-latin-400-normal.woff" resources/Michroma-Regular.ttf <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font.flavor = None
font.save(sys.argv[2])
PY
cp "$work/package/LICENSE" resources/Michroma-OFL.txt

rsvg-convert -w 242 -h 63 -o resources/tillmosslogo.png resources/tillmosslogo.svg
