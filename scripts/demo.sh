#!/bin/sh
# Installs what is missing, builds, writes the demonstration run directory (unless present),
# analyses every patient in it, prints the summary table and saves the results.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTAVLO_WERROR=ON
cmake --build build
if [ ! -d demo-run ]; then
  rm -rf demo-run.partial
  build/bin/tavlo-make-demo-run --out demo-run.partial
  mv demo-run.partial demo-run
fi
build/bin/tavlo-cli analyze --all --save demo-run/demo-results.tavlo --summary - demo-run
