#!/usr/bin/env bash
# Builds the Release VST3 bundle and installs it into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF
cmake --build build/release --target Quorvane_VST3 -j"$(nproc)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quorvane.vst3"
cp -r build/release/Quorvane_artefacts/Release/VST3/Quorvane.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quorvane.vst3"
