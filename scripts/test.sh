#!/usr/bin/env bash
# Builds the plug-in and the tests, then runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=ON
cmake --build build/test --target quorvane_tests -j"$(nproc)"
cd build/test
# The editor tests open windows: run them on a virtual display, so CI needs none.
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure -j"$(nproc)" --timeout 900
