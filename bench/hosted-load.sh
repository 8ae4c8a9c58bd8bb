#!/usr/bin/env bash
# Real-time load of the bundle as a host sees it, side by side with LSP's 32-band parametric EQ running 24
# bells (the peer for plain EQ): 24 static bells, 24 dynamic bells, the default instance and the worst
# case (24 Saturation bands at 8x, resonance on, pitch follow on). Installs what it needs (the peer is
# Debian's lsp-plugins-lv2), builds the bundle and the host program of bench/host in build/bench and runs
# it; arguments go to the host program, e.g.
#   bench/hosted-load.sh --rounds 5 --seconds 20
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if ! dpkg-query -W -f='${Status}' lsp-plugins-lv2 2> /dev/null | grep -q "install ok installed"; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get install -y -q --no-install-recommends lsp-plugins-lv2
fi
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=ON
cmake --build build/bench --target quorvane_hosted_load -j"$(nproc)"
build/bench/bench/host/quorvane_hosted_load "$@"
