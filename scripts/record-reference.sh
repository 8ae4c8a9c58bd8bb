#!/usr/bin/env bash
# Records the reference run anew into tests/data/reference, after a deliberate change of sound: builds the
# Release tests (build/test), removes the old recordings (so cases that left the table leave no file) and
# runs every reference case with QUORVANE_RECORD_REFERENCE=1. Commit the changed files with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=ON
cmake --build build/test --target quorvane_tests -j"$(nproc)"
tests="$(find build/test -name quorvane_tests -type f -perm -u+x | head -n 1)"
rm -f tests/data/reference/*.qrf
QUORVANE_RECORD_REFERENCE=1 "$tests" --gtest_filter='*ReferenceRun.MatchesTheRecording*' --gtest_brief=1
"$tests" --gtest_filter='*ReferenceRun*' --gtest_brief=1
git status --short tests/data/reference
