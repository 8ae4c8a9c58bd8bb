#!/usr/bin/env bash
# Renders the editor of a fresh instance on each of the nine tabs, and of the factory program with the
# most bands (also at 1.5x), to PNG files under build/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=ON
cmake --build build/test --target quorvane_tests -j"$(nproc)"
mkdir -p build/screenshots
QUORVANE_SCREENSHOT_DIR="$PWD/build/screenshots" \
  build/test/tests/quorvane_tests_artefacts/Release/quorvane_tests --gtest_filter='*Screenshots.*'
ls build/screenshots/*.png
