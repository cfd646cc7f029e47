#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

build_dir="${1:-build}"
shift || true

.ci/install-deps.sh
cmake -S . -B "$build_dir" "$@" > /dev/null
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
