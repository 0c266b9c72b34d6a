#!/bin/sh
# End-to-end benchmark, one run with medians of paired runs: a whole tavlo-cli analysis of one
# patient against `gzip -dc` of its two files, on all cores and with both commands pinned to
# two cores; the analysis's peak memory at 1,000,000 and 4,000,000 read pairs; the matcher
# alone in pairs per second per thread; the line readers alone (the scan's record cutter, a
# worker's chunk reader, the buffered reader) in bytes per second; the threshold search's own
# benchmark; saving a result document (tavlo-cli analyze with and without --save of a
# 1,000-entry panel x 96 patients and a 100,000-entry panel x 1, and the save benchmark's
# archive and writer alone). Two panels: the demonstration catalogue with its
# generated reads, and the synthetic amplicon workload of ../shared/bench (when present). With
# the workload, also the same reads as BGZF (bench/bgzf.py) against them as ordinary gzip, a
# run directory of 96 patients x 10,000 pairs against one patient of the same 960,000 pairs,
# and large panels: its 1,000,000 pairs against catalogues of 300, 3,000 and 30,000 entries
# (tavlo-make-panel: the workload's 30 entries and generated ones), each time against the 30
# entries alone, with peak memory and the matcher alone.
# Absolute times drift on a shared machine: read the ratios.
#
# Usage: bench/run-bench.sh [RUNS [panels]]   (RUNS paired runs per figure, default 5; "panels":
# the large-panel figures only)
# TAVLO_BENCH_DIR: where the inputs are made and kept (default /tmp/tavlo-bench);
# TAVLO_BENCH_BIN: the programs to measure, if not those built here (to compare builds);
# TAVLO_BENCH_PARTS: the parts to run, of "demonstration workload bgzf rundir panels save
# matcher lines threshold" (default: all of them).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
only=${2:-}
scripts/install-deps.sh
TAVLO_EXTRA_PACKAGES=libbenchmark-dev scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLO_BUILD_TESTS=OFF -DTAVLO_BUILD_BENCH=ON >/dev/null
cmake --build build-bench >/dev/null
bin=${TAVLO_BENCH_BIN:-build-bench/bin}
work=${TAVLO_BENCH_DIR:-/tmp/tavlo-bench}
workload=../shared/bench
mkdir -p "$work"
parts=${TAVLO_BENCH_PARTS:-demonstration workload bgzf rundir panels save matcher lines threshold}
wanted() { case " $parts " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { # seconds taken by the command given
  start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
ratio() { echo "$1 / $2" | bc -l; }

# The inputs of one panel at one size: sets r1, r2, catalogue (empty for the bundled one).
demonstration_inputs() { # pairs
  dir="$work/p$1"
  if [ ! -f "$dir/Bench_S1_L001_R2_001.fastq.gz" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    "$bin/tavlo-make-demo-run" --pairs "$1" --name Bench --out "$dir" >/dev/null
  fi
  r1="$dir/Bench_S1_L001_R1_001.fastq.gz"; r2="$dir/Bench_S1_L001_R2_001.fastq.gz"; catalogue=""
}
workload_inputs() { # pairs
  dir="$work/workload-$1"
  if [ ! -f "$dir/catalogue.txt" ]; then
    rm -rf "$dir"
    python3 "$workload/gen.py" --pairs "$1" --out "$dir" >/dev/null
    python3 "$workload/panel.py" "$dir/truth.tsv" > "$dir/catalogue.txt"
  fi
  r1="$dir/S1_S1_L001_R1_001.fastq.gz"; r2="$dir/S1_S1_L001_R2_001.fastq.gz"; catalogue="$dir/catalogue.txt"
}

# The first PATIENTS x PAIRS pairs of the 1,000,000-pair workload cut into PATIENTS patients of
# PAIRS pairs, in file order, named as a sequencer names a run's samples, and the same pairs as
# one patient: sets rundir and one (r1, r2 and catalogue are those of the whole workload).
run_directory_inputs() { # patients pairs
  workload_inputs 1000000
  rundir="$work/run-$1-patients-of-$2"
  one="$work/one-patient-of-$1-x-$2/O_S1_L001_R1_001.fastq.gz"
  if [ ! -d "$rundir" ]; then
    rm -rf "$rundir.part" "$(dirname "$one")"; mkdir -p "$rundir.part" "$(dirname "$one")"
    lines=$(( $2 * 4 ))
    for read in 1 2; do
      [ "$read" = 1 ] && file=$r1 || file=$r2
      gzip -dc "$file" | head -n $(( $1 * lines )) | tee "$(dirname "$one")/O_S1_L001_R${read}_001.fastq" |
        awk -v lines="$lines" -v dir="$rundir.part" -v read="$read" '
          NR % lines == 1 { if (out) close(out); n++; out = sprintf("%s/P%d_S%d_L001_R%d_001.fastq", dir, n, n, read) }
          { print > out }'
    done
    gzip -6 -n "$rundir.part"/*.fastq "$(dirname "$one")"/*.fastq
    mv "$rundir.part" "$rundir"  # whole or not at all
  fi
}

# The workload's reads as BGZF, beside them: sets bgzf1 (read 1; read 2 lies beside it).
bgzf_inputs() { # pairs
  workload_inputs "$1"
  bgzf1="$work/bgzf-$1/S1_S1_L001_R1_001.fastq.gz"
  if [ ! -f "$work/bgzf-$1/S1_S1_L001_R2_001.fastq.gz" ]; then
    rm -rf "$work/bgzf-$1.part"; mkdir -p "$work/bgzf-$1.part"
    for read in 1 2; do
      python3 bench/bgzf.py < "$dir/S1_S1_L001_R${read}_001.fastq" > "$work/bgzf-$1.part/S1_S1_L001_R${read}_001.fastq.gz"
    done
    mv "$work/bgzf-$1.part" "$work/bgzf-$1"
  fi
}

analyze() { # [pinning command...] -- runs the analysis of r1 with the panel's catalogue
  if [ -n "$catalogue" ]; then "$@" "$bin/tavlo-cli" analyze --catalogue "$catalogue" --summary /dev/null "$r1"
  else "$@" "$bin/tavlo-cli" analyze --summary /dev/null "$r1"; fi
}
analyze_run_directory() { # [pinning command...]
  "$@" "$bin/tavlo-cli" analyze --all --catalogue "$catalogue" --summary /dev/null "$rundir"
}
analyze_file() { # file [pinning command...] -- the patient of that read-1 file, with the workload's catalogue
  file=$1; shift
  "$@" "$bin/tavlo-cli" analyze --catalogue "$catalogue" --summary /dev/null "$file"
}
decompress() { # [pinning command...]
  "$@" sh -c "gzip -dc '$r1' >/dev/null; gzip -dc '$r2' >/dev/null"
}

# Paired runs, gzip then tavlo, RUNS times; prints the medians and their ratio.
compare() { # label [pinning command...]
  label=$1; shift
  rm -f "$work/gz" "$work/tv"
  for i in $(seq "$runs"); do
    seconds decompress "$@" >> "$work/gz"
    seconds analyze "$@" >> "$work/tv"
  done
  gz=$(median < "$work/gz"); tv=$(median < "$work/tv")
  printf '  %-22s gzip -dc both %6.2f s | tavlo-cli analyze %6.2f s | ratio %.2f\n' \
    "$label" "$gz" "$tv" "$(ratio "$tv" "$gz")"
}

# Paired runs, the one patient then the run directory of the same pairs, 3 x RUNS times (runs of
# under half a second each: their ratio needs more of them than the others); prints the medians
# and their ratio.
compare_run_directory() { # label [pinning command...]
  label=$1; shift
  rm -f "$work/one" "$work/run"
  for i in $(seq $((runs * 3))); do
    seconds analyze_file "$one" "$@" >> "$work/one"
    seconds analyze_run_directory "$@" >> "$work/run"
  done
  o=$(median < "$work/one"); all=$(median < "$work/run")
  printf '  %-22s one patient   %6.2f s | run directory     %6.2f s | ratio %.2f (target 1.05)\n' \
    "$label" "$o" "$all" "$(ratio "$all" "$o")"
}

# Paired runs, the reads as ordinary gzip then as BGZF, RUNS times; prints the medians and their ratio.
compare_bgzf() { # label target [pinning command...]
  label=$1 target=$2; shift 2
  rm -f "$work/gzip" "$work/bgzf"
  for i in $(seq "$runs"); do
    seconds analyze_file "$r1" "$@" >> "$work/gzip"
    seconds analyze_file "$bgzf1" "$@" >> "$work/bgzf"
  done
  gz=$(median < "$work/gzip"); bz=$(median < "$work/bgzf")
  printf '  %-22s gzip %6.2f s | BGZF %6.2f s | ratio %.2f (target %s)\n' "$label" "$gz" "$bz" "$(ratio "$bz" "$gz")" "$target"
}

peak_memory() { # pairs
  if ! analyze /usr/bin/time -v 2> "$work/time" >/dev/null; then
    echo "tavlo-cli analyze failed on $r1:" >&2; cat "$work/time" >&2; exit 1
  fi
  rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time")
  printf '  %-22s peak RSS %d KB\n' "$1 pairs" "$rss"
}

# Paired runs, gzip, the workload's own 30 entries and the large panel, RUNS times; prints the
# medians and the large panel's ratios to gzip and to the 30 entries.
compare_panel_size() { # entries label [pinning command...]
  entries=$1 label=$2; shift 2
  rm -f "$work/gz" "$work/panel-small" "$work/panel-large"
  for i in $(seq "$runs"); do
    seconds decompress "$@" >> "$work/gz"
    catalogue=$small_panel; seconds analyze "$@" >> "$work/panel-small"
    catalogue=$dir/panel-$entries.txt; seconds analyze "$@" >> "$work/panel-large"
  done
  gz=$(median < "$work/gz"); small=$(median < "$work/panel-small"); large=$(median < "$work/panel-large")
  printf '  %-26s gzip -dc both %6.2f s | 30 entries %6.2f s | %s entries %6.2f s | ratio to gzip %.2f, to 30 entries %.2f\n' \
    "$entries entries, $label" "$gz" "$small" "$entries" "$large" "$(ratio "$large" "$gz")" "$(ratio "$large" "$small")"
}

panel_sizes() {
  workload_inputs 1000000
  small_panel=$catalogue
  for entries in 300 3000 30000; do
    # Made by this build's generator, whichever programs are measured.
    [ -f "$dir/panel-$entries.txt" ] || build-bench/bin/tavlo-make-panel --entries "$entries" \
      --amplicons "$dir/genome.fa" --base "$small_panel" > "$dir/panel-$entries.txt"
  done
  echo "large panels, the workload's 1000000 pairs (targets: 3000 entries 1.3 x and 30000 entries 2 x the 30 entries' time; peak RSS 128 MB at 30000):"
  for entries in 30 300 3000 30000; do
    catalogue=$small_panel
    [ "$entries" = 30 ] || catalogue=$dir/panel-$entries.txt
    peak_memory "$entries entries, 1000000"
  done
  for entries in 300 3000 30000; do
    compare_panel_size "$entries" "all $(nproc) cores"
    compare_panel_size "$entries" "taskset 0,1" taskset -c 0,1
  done
  echo "matcher alone on the workload's first pairs, one thread (items_per_second = pairs/s/thread):"
  for entries in 30 300 3000 30000; do
    catalogue=$small_panel
    [ "$entries" = 30 ] || catalogue=$dir/panel-$entries.txt
    printf '  %-6s entries: ' "$entries"
    "$bin/tavlo-matcher-benchmark" --catalogue "$catalogue" --reads "${r1%.gz}" "${r2%.gz}" \
      --benchmark_filter='Indexed/panel' --benchmark_min_time=1 --benchmark_repetitions="$runs" \
      --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median' | sed 's/  */ /g'
  done
}

if [ "$only" = panels ]; then
  if [ ! -f "$workload/gen.py" ]; then echo "No workload in $workload: no large-panel figures." >&2; exit 1; fi
  panel_sizes
  exit 0
fi

panel() { # name
  echo "$1 panel:"
  "$1_inputs" 1000000
  peak_memory 1000000
  compare "1000000, all $(nproc) cores"
  compare "1000000, taskset 0,1" taskset -c 0,1
  "$1_inputs" 4000000
  peak_memory 4000000
  compare "4000000, all $(nproc) cores"
  compare "4000000, taskset 0,1" taskset -c 0,1
}

echo "machine: $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
if wanted demonstration; then panel demonstration; fi
matcher_panel=""
if [ -f "$workload/gen.py" ]; then
  if wanted workload; then panel workload; fi
  workload_inputs 1000000
  matcher_panel="--catalogue $catalogue --reads ${r1%.gz} ${r2%.gz}"
  if wanted bgzf; then
    echo "the same reads as BGZF against them as ordinary gzip (tavlo-cli analyze):"
    for pairs in 1000000 4000000; do
      bgzf_inputs "$pairs"
      compare_bgzf "$pairs, all $(nproc) cores" 0.7
      compare_bgzf "$pairs, taskset 0,1" 1.0 taskset -c 0,1
    done
  fi
  if wanted rundir; then
    echo "run directory against one patient of the same pairs:"
    run_directory_inputs 96 10000
    if ! analyze_run_directory >/dev/null 2>"$work/run-errors"; then
      echo "tavlo-cli analyze --all failed on $rundir:" >&2; cat "$work/run-errors" >&2; exit 1
    fi
    compare_run_directory "96 x 10000, all cores"
    compare_run_directory "96 x 10000, taskset 0,1" taskset -c 0,1
  fi
  if wanted panels; then panel_sizes; fi
else
  echo "No workload in $workload: its figures are left out."
fi

# Saving: one small patient (2,000 pairs) against synthetic panels, the run directory made of
# that patient 96 times. Prints the medians with and without --save, and their difference.
save_inputs() {
  save=$work/save
  if [ ! -f "$save/p100000.txt" ]; then
    rm -rf "$save"; mkdir -p "$save/run96"
    "$bin/tavlo-make-demo-run" --pairs 2000 --name P --out "$save/one" >/dev/null
    for i in $(seq 96); do for read in 1 2; do
      ln -s "../one/P_S1_L001_R${read}_001.fastq.gz" "$save/run96/P${i}_S${i}_L001_R${read}_001.fastq.gz"
    done; done
    python3 bench/save-panel.py 1000 > "$save/p1000.txt"
    python3 bench/save-panel.py 100000 > "$save/p100000.txt"
  fi
}
compare_save() { # label entries -- analyze arguments...
  label=$1 entries=$2; shift 3
  rm -f "$work/plain" "$work/saved"
  for i in $(seq "$runs"); do
    seconds "$bin/tavlo-cli" analyze --catalogue "$save/p$entries.txt" --summary /dev/null "$@" >> "$work/plain"
    seconds "$bin/tavlo-cli" analyze --catalogue "$save/p$entries.txt" --summary /dev/null --save "$save/saved.tavlo" \
      "$@" >> "$work/saved"
  done
  plain=$(median < "$work/plain"); saved=$(median < "$work/saved")
  printf '  %-22s analyze %6.2f s | with --save %6.2f s | save %5.2f s | ratio %.2f\n' \
    "$label" "$plain" "$saved" "$(echo "$saved - $plain" | bc -l)" "$(ratio "$saved" "$plain")"
}
if wanted save; then
save_inputs
echo "saving a result document (targets: save under 1 s at 96 patients; ratio under 3 at 100,000 entries):"
compare_save "1000 entries x 96" 1000 -- --all "$save/run96"
compare_save "100000 entries x 1" 100000 -- "$save/one/P_S1_L001_R1_001.fastq.gz"
"$bin/tavlo-save-benchmark" --benchmark_min_time=1 2>/dev/null | grep -E '^(save|write)'
fi

if wanted matcher; then
  echo "matcher alone, one thread (items_per_second = pairs/s/thread):"
  # shellcheck disable=SC2086
  "$bin/tavlo-matcher-benchmark" $matcher_panel --benchmark_min_time=2 --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark'
fi
if wanted lines; then
  echo "line readers alone, one thread, on the read-1 copy of 1,000,000 pairs (bytes_per_second):"
  TAVLO_BENCH_DIR=$work "$bin/tavlo-line-reading-benchmark" --benchmark_min_time=0.5 --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark'
fi
if wanted threshold; then "$bin/tavlo-threshold-benchmark"; fi
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
