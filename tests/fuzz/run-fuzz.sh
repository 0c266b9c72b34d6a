#!/bin/sh
# Builds the fuzz targets with AddressSanitizer and UndefinedBehaviorSanitizer (clang, in
# build-fuzz/) and runs each chosen one for SECONDS, on JOBS processes at once (default 1).
# TARGET: result-document, result-document-outputs, catalogue, fastq-pair, or all (the default:
# one after the other).
# Seeds, written to build-fuzz/fuzz/<target>/seeds/ or read in place:
# - result-document and result-document-outputs (the report and exports of what it accepts):
#   documents, hand-made damaged ones and memory bombs written by fuzz_seed_writer, and the
#   real keyed archives in ../shared/realdata/keyedarchive/;
# - catalogue: the bundled catalogue and the text files of ../shared/realdata/fastq/;
# - fastq-pair: the demonstration run and the FASTQ pairs of ../shared/realdata/fastq/, cut to
#   their first records by fuzz_fastq_seed_writer.
# New inputs collect in build-fuzz/fuzz/<target>/corpus/, crashes in .../artifacts/.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 SECONDS [JOBS [TARGET]]" >&2
  exit 2
fi
seconds=$1
jobs=${2:-1}
chosen=${3:-all}
case $chosen in
  result-document|result-document-outputs|catalogue|fastq-pair|all) ;;
  *) echo "$0: unknown target $chosen (result-document, result-document-outputs, catalogue, fastq-pair or all)" >&2
     exit 2 ;;
esac
TAVLO_EXTRA_PACKAGES="clang libclang-rt-14-dev" "$(dirname "$0")/../../scripts/install-deps.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TAVLO_FUZZ_BUILD_DIR:-$root/build-fuzz}
realdata=$root/../shared/realdata

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLO_FUZZ=ON -DTAVLO_BUILD_TESTS=OFF -DTAVLO_SANITIZE=address,undefined -DTAVLO_WERROR=ON >/dev/null
cmake --build "$build" --target fuzz_result_document fuzz_result_document_outputs fuzz_catalogue_reader fuzz_fastq_pair fuzz_seed_writer \
  fuzz_fastq_seed_writer tavlo-make-demo-run

# Undefined behaviour stops a run like a crash; -timeout catches a hang, -rss_limit_mb (and
# with it the largest single allocation) a blow-up.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The seed folder of a target, made afresh.
seedsOf() {
  rm -rf "$build/fuzz/$1/seeds"
  mkdir -p "$build/fuzz/$1/seeds" "$build/fuzz/$1/corpus" "$build/fuzz/$1/artifacts"
  echo "$build/fuzz/$1/seeds"
}

# fuzz TARGET BINARY DICTIONARY CORPUS-FOLDER...
fuzz() {
  name=$1 binary=$2 dictionary=$3
  shift 3
  set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -dict="$dictionary" \
    -artifact_prefix="$build/fuzz/$name/artifacts/" -print_final_stats=1 "$build/fuzz/$name/corpus" "$@"
  if [ "$jobs" -gt 1 ]; then
    set -- -fork="$jobs" "$@"
  fi
  echo "== $name: $seconds s on $jobs job(s)" >&2
  "$build/bin/$binary" "$@"
}

for target in result-document result-document-outputs; do
  if [ "$chosen" = all ] || [ "$chosen" = "$target" ]; then
    seeds=$(seedsOf "$target")
    "$build/bin/fuzz_seed_writer" "$seeds"
    archives=""
    [ -d "$realdata/keyedarchive" ] && archives=$realdata/keyedarchive
    # shellcheck disable=SC2086
    fuzz "$target" "fuzz_$(echo "$target" | tr - _)" "$root/tests/fuzz/result-document.dict" "$seeds" $archives
  fi
done

if [ "$chosen" = all ] || [ "$chosen" = catalogue ]; then
  seeds=$(seedsOf catalogue)
  cp "$root/resources/ReferenceNucleotideSequence.txt" "$seeds/"
  if [ -d "$realdata/fastq" ]; then
    find "$realdata/fastq" -name '*.txt' -size -64k -exec cp {} "$seeds/" \;
  fi
  fuzz catalogue fuzz_catalogue_reader "$root/tests/fuzz/catalogue.dict" "$seeds"
fi

if [ "$chosen" = all ] || [ "$chosen" = fastq-pair ]; then
  seeds=$(seedsOf fastq-pair)
  demo=$build/fuzz/fastq-pair/demo-run
  [ -d "$demo" ] || "$build/bin/tavlo-make-demo-run" --out "$demo" >/dev/null
  # Every read-1 file with its read-2 partner beside it.
  pairs=$(find "$demo" "$realdata/fastq" -name '*_R1_*.fastq*' 2>/dev/null | sort | while read -r read1; do
    read2=$(dirname "$read1")/$(basename "$read1" | sed 's/_R1_/_R2_/')
    [ -f "$read2" ] && printf '%s\n%s\n' "$read1" "$read2"
  done)
  # shellcheck disable=SC2086
  (IFS='
'; "$build/bin/fuzz_fastq_seed_writer" "$seeds" $pairs)
  fuzz fastq-pair fuzz_fastq_pair "$root/tests/fuzz/fastq-pair.dict" "$seeds"
fi
