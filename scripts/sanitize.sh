#!/usr/bin/env bash
# Builds the plug-in bundle and the tests with sanitizers and runs them:
#  - build/asan: AddressSanitizer + UndefinedBehaviorSanitizer in a Debug build (assert() and JUCE's debug
#    checks on), optimised at -O1, JUCE's modules and the tests' own code with AddressSanitizer only; runs
#    every test CTest finds there (unit, integration, the state and threading tests);
#  - build/tsan: ThreadSanitizer; builds the bundle and a test executable of only the tests that drive the
#    bundle from several threads (hosted plug-in, editor, state and threads), and runs them.
# The sanitizer flags go into the compiler and linker flags of every target, so the bundle the integration tests
# load is instrumented as well. Arguments: "asan" or "tsan" runs only that half.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${QUORVANE_JOBS:-$(nproc)}"
which="${1:-all}"
launchers=()
if command -v ccache > /dev/null; then
    launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Debug, so that DEBUG/_DEBUG switch on assert() and JUCE's debug checks; -O1 keeps the DSP tests fast.
# Arguments: the build folder, the sanitizer flags, then any more CMake settings.
build() {
    local dir="$1" flags="$2"
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_TESTS=ON "${launchers[@]}" "$@" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
    cmake --build "$dir" --target quorvane_tests -j"$jobs"
}

# Leak checking is off: in the tests that load the bundle, LeakSanitizer reports one block of about 120 KB
# allocated with memalign inside the bundle, the same for 3 instances as for 40 (data kept for the process's
# life, most likely FFTW's planner tables). Its stack cannot be unwound, so no suppression can name it.
export ASAN_OPTIONS="detect_leaks=0:strict_init_order=1:halt_on_error=1"
# Suppressions work only for recoverable checks; halt_on_error still stops at any other finding.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"

if [[ "$which" == all || "$which" == asan ]]; then
    # UndefinedBehaviorSanitizer checks the plug-in's own code; JUCE's modules and the tests' code are built
    # with AddressSanitizer only (JUCE's findings are not ours to mend, and it doubles their compile time).
    build build/asan "-fsanitize=address,undefined -fno-omit-frame-pointer" \
        -DQUORVANE_JUCE_SOURCE_OPTIONS=-fno-sanitize=undefined -DQUORVANE_TEST_OPTIONS=-fno-sanitize=undefined
    # The editor tests open windows: they run on a virtual display, as in scripts/test.sh.
    (cd build/asan && QUORVANE_STRESS_ROUNDS="${QUORVANE_STRESS_ROUNDS:-100}" \
        QUORVANE_HOST_PROGRAM_CHANGES="${QUORVANE_HOST_PROGRAM_CHANGES:-2000}" \
        xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure -j"$jobs" --timeout 1800)
fi

if [[ "$which" == all || "$which" == tsan ]]; then
    build build/tsan "-fsanitize=thread -fno-omit-frame-pointer" -DQUORVANE_HOSTED_TESTS_ONLY=ON
    # Painting runs many times slower under ThreadSanitizer: the editor test opens the editor once, small. A
    # paint of the large editor takes longer than the 300 ms JUCE's timer thread waits before posting its
    # message again, so the message queue grows faster than it drains and the test never returns; the large
    # editor is painted in the Release and ASan runs.
    (cd build/tsan && QUORVANE_STRESS_ROUNDS="${QUORVANE_STRESS_ROUNDS:-50}" QUORVANE_EDITOR_ROUNDS=1 \
        xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure -j"$jobs" --timeout 1800 -R '^Hosted')
fi
