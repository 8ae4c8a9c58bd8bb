#!/usr/bin/env bash
# Fuzzes every untrusted input of the plug-in with libFuzzer: ./scripts/fuzz.sh [seconds per target, 60]
#
# Builds the targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz,
# writes fresh seeds (the plug-in's own files and short audio files in every reference format), then runs
# each target from those seeds, its committed corpus (fuzz/corpus/<target>) and the reproducers of
# tests/data/untrusted, with its dictionary (joined from fuzz/dictionaries) where it has one. New inputs
# collect in build/fuzz/corpus/<target>, failing ones in build/fuzz/crashes/<target>; copy the worthwhile
# ones into fuzz/corpus/<target> so that the test run replays them.
#
# ./scripts/fuzz.sh --build-only builds the targets and stops (CI does this, so that code clang does not
# compile cannot slip through a GCC build).
#
# Needs clang and compiler-rt's sanitizer and libFuzzer runtimes (Debian's clang and libclang-rt-dev,
# which scripts/install-deps.sh fuzz installs); uses ccache when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."

buildOnly=false
if [[ "${1:-}" == --build-only ]]; then
    buildOnly=true
    shift
fi
seconds="${1:-60}"
build=build/fuzz
targets=(host_state user_preset settings_file favourites_file captured_spectrum reference_audio)

./scripts/install-deps.sh fuzz || echo "fuzz.sh: could not install the packages; checking what is there" >&2

missing=()
command -v clang > /dev/null || missing+=("clang (Debian package clang)")
command -v clang++ > /dev/null || missing+=("clang++ (Debian package clang)")
if command -v clang++ > /dev/null; then
    for runtime in fuzzer asan ubsan_standalone; do
        [[ -f "$(clang++ -print-file-name="libclang_rt.$runtime-x86_64.a")" ]] \
            || missing+=("clang's $runtime runtime libclang_rt.$runtime-x86_64.a (Debian package libclang-rt-dev)")
    done
fi
if ((${#missing[@]})); then
    printf 'fuzz.sh: cannot build the fuzz targets; missing:\n' >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

launchers=()
if command -v ccache > /dev/null; then
    launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
    echo "fuzz.sh: ccache not found; building without a compiler cache" >&2
fi

# Fuzzing wants optimised code with debug information; a build that only checks that everything compiles
# is unoptimised and without debug information, in a folder of its own, and takes a fraction of the time.
# It also leaves the sanitizers and the coverage instrumentation out of JUCE's modules (half the time they
# take with them): our code and the targets still compile with the fuzz build's flags, and JUCE's own
# sources are not ours to keep compiling with clang.
buildType=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if $buildOnly; then
    build=build/fuzz-check
    buildType=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0
               -DQUORVANE_JUCE_SOURCE_OPTIONS=-fno-sanitize=all)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" "${buildType[@]}" \
    -DQUORVANE_TESTS=OFF -DQUORVANE_FUZZ=ON "${launchers[@]}" >/dev/null
cmake --build "$build" --target quorvane_fuzz_seeds "${targets[@]/#/fuzz_}" -j"${QUORVANE_FUZZ_JOBS:-4}"
if $buildOnly; then
    echo "fuzz targets built: ${targets[*]}"
    exit 0
fi

# Nothing touches the real home folder.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_MUSIC_DIR="$home/Music"

seeds="$PWD/$build/seeds"
rm -rf "$seeds"
"$build/fuzz/quorvane_fuzz_seeds" "$seeds"

# Short tones in every reference format, long enough for one analysis frame at 8 kHz.
audio="$seeds/reference_audio"
mkdir -p "$audio"
tone=(-f lavfi -i "sine=frequency=1000:sample_rate=8000:duration=1.1")
encode() { ffmpeg -hide_banner -loglevel error -y "${tone[@]}" -ac 1 "$@"; }
encode -c:a pcm_u8 "$audio/tone.wav"
encode -c:a pcm_s8 "$audio/tone.aiff"
encode -c:a flac "$audio/tone.flac"
encode -c:a libvorbis -q:a 0 "$audio/tone.ogg"
encode -c:a libmp3lame -b:a 8k "$audio/tone.mp3"
encode -c:a aac -b:a 16k "$audio/tone.m4a"
encode -c:a alac "$audio/tone-alac.m4a"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan-suppressions.txt"

declare -A reproducerPrefix=([host_state]=state- [user_preset]=preset- [settings_file]=settings-
                             [favourites_file]=favorites- [captured_spectrum]=captured- [reference_audio]=reference-)
# Each target's dictionary, joined from the parts in fuzz/dictionaries.
declare -A dictionaryParts=([host_state]="xml state" [user_preset]="xml state" [settings_file]="xml settings"
                            [favourites_file]=favourites [captured_spectrum]=captured [reference_audio]=reference)
failed=()
for target in "${targets[@]}"; do
    mkdir -p "$seeds/$target" "$build/corpus/$target" "$build/crashes/$target"
    cp tests/data/untrusted/"${reproducerPrefix[$target]}"* "$seeds/$target/" 2>/dev/null || true
    dictionary=()
    if [[ -n "${dictionaryParts[$target]:-}" ]]; then
        dictionary=(-dict="$build/$target.dict")
        for part in ${dictionaryParts[$target]}; do cat "fuzz/dictionaries/$part.dict"; done > "$build/$target.dict"
    fi
    echo "== $target: ${seconds} s"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
            -artifact_prefix="$build/crashes/$target/" -print_final_stats=1 "${dictionary[@]}" \
            "$build/corpus/$target" "fuzz/corpus/$target" "$seeds/$target"; then
        failed+=("$target")
    fi
done

if ((${#failed[@]})); then
    echo "failing inputs found by: ${failed[*]} (see $build/crashes)"
    exit 1
fi
echo "no failing input found"
