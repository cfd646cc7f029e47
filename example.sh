#!/usr/bin/env bash
# Builds the converters and the example program, converts the shipped
# example OBJ file and COLLADA documents, and shows the models in a scene.
set -euo pipefail
cd "$(dirname "$0")"

.ci/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)" --target wavefront-import collada-import scene-viewer

mkdir -p build/examples
cp examples/ship.obj examples/crate.dae examples/arm.dae build/examples/
cd build/examples
../Tools/wavefront-import ship.obj
../Tools/collada-import crate.dae
../Tools/collada-import arm.dae
echo "Model files: $(pwd)/ship.trov, $(pwd)/crate.trov and $(pwd)/arm.trov"
echo
./scene-viewer --transparent Sail ship.trov crate.trov arm.trov
