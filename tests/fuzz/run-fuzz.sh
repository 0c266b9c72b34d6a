#!/bin/sh
# Builds the result document fuzz target with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, in build-fuzz/) and runs it for SECONDS, on JOBS processes at once (default 1).
# Seeds: documents and hand-made damaged ones written by fuzz_seed_writer, and the real keyed
# archives in ../shared/realdata/keyedarchive/, read in place. New inputs collect in
# build-fuzz/fuzz/corpus/, crashes in build-fuzz/fuzz/artifacts/.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 SECONDS [JOBS]" >&2
  exit 2
fi
seconds=$1
jobs=${2:-1}
TAVLO_EXTRA_PACKAGES="clang libclang-rt-14-dev" "$(dirname "$0")/../../scripts/install-deps.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TAVLO_FUZZ_BUILD_DIR:-$root/build-fuzz}
realdata=$root/../shared/realdata/keyedarchive

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLO_FUZZ=ON -DTAVLO_BUILD_TESTS=OFF -DTAVLO_SANITIZE=address,undefined -DTAVLO_WERROR=ON >/dev/null
cmake --build "$build" --target fuzz_result_document fuzz_seed_writer

seeds=$build/fuzz/seeds
corpus=$build/fuzz/corpus
artifacts=$build/fuzz/artifacts
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/bin/fuzz_seed_writer" "$seeds"
[ -d "$realdata" ] || realdata=""

# Undefined behaviour stops the run like a crash; -timeout catches a hang, -rss_limit_mb (and
# with it the largest single allocation) a blow-up.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$root/tests/fuzz/result-document.dict" -artifact_prefix="$artifacts/" -print_final_stats=1
if [ "$jobs" -gt 1 ]; then
  set -- "$@" -fork="$jobs"
fi
# shellcheck disable=SC2086
exec "$build/bin/fuzz_result_document" "$@" "$corpus" "$seeds" $realdata
