#!/usr/bin/env bash
# Installs every build dependency from Debian packages when it is missing.
set -euo pipefail

packages=(cmake make g++ libgtest-dev libbenchmark-dev libpugixml-dev libstb-dev)
# The benchmarks' references and the reader's fuzz target (clang's libFuzzer).
packages+=(libtinyobjloader-dev assimp-utils clang-14 libclang-rt-14-dev)
# The converters' float conversion (headers only).
packages+=(libfast-float-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
