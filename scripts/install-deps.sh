#!/usr/bin/env bash
# Installs, from Debian's archive only, everything the build, the demo and the tests need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    juce-modules-source juce-tools
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libfreetype-dev libasound2-dev
    libpng-dev
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    patch
    xvfb xauth
    python3 python3-pil python3-numpy python3-cairo fonts-urw-base35
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
