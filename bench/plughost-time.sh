#!/usr/bin/env bash
# Times the built bundle in four settings side by side with LSP's 32-band parametric EQ running 24 bells
# (the peer for plain EQ), in one `plughost time` run: 24 static bells, 24 dynamic bells, the default
# instance and the worst case (24 Saturation bands at 8x, resonance on, pitch follow on).
#   bench/plughost-time.sh PLUGHOST BUNDLE [plughost options, e.g. --rounds 5]
# PLUGHOST is the plughost binary built from ../shared/tools/plughost (see its README).
set -euo pipefail
plughost="$1"
bundle="$2"
shift 2
tools="$(cd "$(dirname "$0")/../../shared/tools/plughost" 2>/dev/null && pwd || echo /work/shared/tools/plughost)"

freqs=(30.0 39.6 52.3 69.1 91.3 120.5 159.2 210.2 277.6 366.6 484.2 639.4 844.5 1115.3 1472.9 1945.2
       2568.9 3392.6 4480.5 5917.2 7814.6 10320.3 13629.6 18000.0)

bells=""
dynamic=""
saturation=""
for b in $(seq 1 24); do
    f="${freqs[$((b - 1))]}"
    bells+="|Band $b On=On|Band $b Freq=$f Hz|Band $b Gain=2 dB|Band $b Q=1.5"
    dynamic+="|Band $b On=On|Band $b Freq=$f Hz|Band $b Gain=2 dB|Band $b Q=1.5|Band $b Dynamic Range=-6 dB|Band $b Threshold=-30 dB"
    saturation+="|Band $b On=On|Band $b Kind=Saturation|Band $b Freq=$f Hz|Band $b Gain=12 dB"
done
worst="$saturation|Harmonics Oversampling=8x|Resonance On=On|Pitch Follow On=On"

"$plughost" time "$(cat "$tools/lsp24.spec")" "$bundle$bells" "$bundle$dynamic" "$bundle" "$bundle$worst" "$@"
