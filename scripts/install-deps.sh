#!/usr/bin/env bash
# Installs every Debian package the plug-in, its tests and its benchmarks need; with the argument "fuzz",
# also clang and its sanitizer and libFuzzer runtimes for the fuzz targets (scripts/fuzz.sh).
# Safe to run again: apt only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source
  libfftw3-dev
  libpugixml-dev
  libseccomp-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  fonts-dejavu-core
)
if [ "${1:-}" = fuzz ]; then
  # clang 14 and compiler-rt (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer)
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
