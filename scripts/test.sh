#!/bin/sh
# Installs what building and the tests need, builds in build/ with warnings as errors (the
# benchmarks too, so they keep compiling against the core), and runs every test. Snakemake and
# MultiQC are not installed here: the tests that run them skip, saying so, where they are missing.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
cmake -S . -B build -G Ninja -DTAVLO_WERROR=ON -DTAVLO_BUILD_TESTS=ON -DTAVLO_BUILD_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
