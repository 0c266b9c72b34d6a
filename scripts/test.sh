#!/bin/sh
# Installs what is missing, builds in build/ with warnings as errors, and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTAVLO_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
