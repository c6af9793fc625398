#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (as root; uses
# sudo otherwise). Only runs apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache python3
    juce-modules-source libxml2-dev libflac-dev libvorbis-dev libogg-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev
)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev
               clang-14 libclang-rt-14-dev g++-aarch64-linux-gnu xvfb xauth xdotool imagemagick
               timgm6mb-soundfont lilv-utils liblilv-dev)
    # fluidsynth: the reference the SoundFont import's level is measured against.
    no_recommends=(ardour fluidsynth)
else
    no_recommends=()
fi

missing=()
for package in "${packages[@]}" "${no_recommends[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${packages[@]}" >/dev/null
if [[ ${#no_recommends[@]} -gt 0 ]]; then
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${no_recommends[@]}" >/dev/null
fi
