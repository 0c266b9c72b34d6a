#!/bin/sh
# Installs what is missing, builds in build/ with warnings as errors (the benchmarks too, so they
# keep compiling against the core), and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTAVLO_WERROR=ON -DTAVLO_BUILD_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
