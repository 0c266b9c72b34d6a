#!/bin/sh
# End-to-end benchmark: decompression by gzip versus a whole tavlo-cli analysis of one patient,
# at 1,000,000 and 4,000,000 read pairs, plus the Google Benchmarks of the matcher and of the
# threshold search.
# Usage: bench/run-bench.sh [RUNS]   (median of RUNS timed runs, default 5)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/install-deps.sh
TAVLO_EXTRA_PACKAGES=libbenchmark-dev scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLO_BUILD_TESTS=OFF -DTAVLO_BUILD_BENCH=ON >/dev/null
cmake --build build-bench >/dev/null
bin=build-bench/bin
work=${TAVLO_BENCH_DIR:-/tmp/tavlo-bench}
mkdir -p "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { # seconds taken by the command given
  start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

for pairs in 1000000 4000000; do
  dir="$work/p$pairs"
  if [ ! -f "$dir/Bench_S1_L001_R2_001.fastq.gz" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    "$bin/tavlo-make-demo-run" --pairs "$pairs" --name Bench --out "$dir"
  fi
  r1="$dir/Bench_S1_L001_R1_001.fastq.gz"; r2="$dir/Bench_S1_L001_R2_001.fastq.gz"
  gz=$(for i in $(seq "$runs"); do seconds sh -c "gzip -dc '$r1' >/dev/null; gzip -dc '$r2' >/dev/null"; done | median)
  tv=$(for i in $(seq "$runs"); do seconds "$bin/tavlo-cli" analyze --summary /dev/null "$r1"; done | median)
  rss=$( { /usr/bin/time -v "$bin/tavlo-cli" analyze --summary /dev/null "$r1" >/dev/null; } 2>&1 \
         | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
  printf '%d pairs: gzip -dc both %.2f s | tavlo-cli analyze %.2f s | %.0f pairs/s | ratio %.2f | peak RSS %d KB\n' \
    "$pairs" "$gz" "$tv" "$(echo "$pairs / $tv" | bc -l)" "$(echo "$tv / $gz" | bc -l)" "$rss"
done

"$bin/tavlo-matcher-benchmark" --benchmark_min_time=2
"$bin/tavlo-threshold-benchmark"
