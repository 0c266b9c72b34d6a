#!/bin/sh
# Installs what building and running the programs need (nothing the tests need), builds without
# the tests and without treating warnings as errors (a newer compiler's new warning must not stop
# a demonstration), writes the demonstration run directory (unless present),
# analyses every patient in it, prints the summary table and saves the results. The screen shows
# only what Tavlo found: the build goes to build/demo-build.log (shown when it fails), and the
# counts the generator planted in the reads go to demo-run/planted-counts.txt.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
mkdir -p build
if ! { cmake -S . -B build -G Ninja -DTAVLO_WERROR=OFF -DTAVLO_BUILD_TESTS=OFF && cmake --build build; } > build/demo-build.log 2>&1; then
  cat build/demo-build.log >&2
  exit 1
fi
if [ ! -d demo-run ]; then
  rm -rf demo-run.partial
  mkdir demo-run.partial
  build/bin/tavlo-make-demo-run --out demo-run.partial > demo-run.partial/planted-counts.txt
  mv demo-run.partial demo-run
fi
build/bin/tavlo-cli analyze --all --save demo-run/demo-results.tavlo --summary - demo-run
