#!/usr/bin/env bash
# Builds the converters and converts the shipped example model.
set -euo pipefail
cd "$(dirname "$0")"

.ci/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)" --target wavefront-import

mkdir -p build/examples
cp examples/ship.obj build/examples/ship.obj
(cd build/examples && ../Tools/wavefront-import ship.obj)
echo "Model file: $(pwd)/build/examples/ship.trov"
