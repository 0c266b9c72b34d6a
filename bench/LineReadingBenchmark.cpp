// The three line readers alone, on the read-1 copy of 1,000,000 generated pairs (about 340 MB,
// read from the page cache): the scan's reader cutting the copy into batches of 1000 records
// (RecordCutter), a worker reading the lines of those batches (ChunkLineReader), and the
// buffered reader of the catalogue and the test reference (LineReader). Each in bytes per
// second, with LF line ends, where the cutter counts whole blocks, and with CRLF line ends,
// where it takes every line by itself.
//
// Usage: tavlo-line-reading-benchmark [benchmark flags]
// TAVLO_BENCH_DIR: where the copies are made (default /tmp/tavlo-bench); they are made again
// when missing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ReadPairSynthesizer.h"
#include "platform/LineReader.h"
#include "scan/ChunkLineReader.h"
#include "scan/ReadPairBatch.h"
#include "scan/RecordCutter.h"

namespace {

using namespace tavlo;

constexpr std::size_t kPairs = 1000000;
constexpr std::size_t kChunksInFlight = 16;  // the pool's batches are used in turn

std::filesystem::path benchDir() {
  const char* dir = std::getenv("TAVLO_BENCH_DIR");
  return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path("/tmp/tavlo-bench");
}

// The read-1 copy of the generated pairs, with LF or CRLF line ends, made once.
std::filesystem::path copyPath(bool crlf) {
  const std::filesystem::path dir = benchDir() / "line-reading";
  const std::filesystem::path path = dir / (crlf ? "copy-crlf.fastq" : "copy-lf.fastq");
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(dir);
  demo::ReadPairSynthesizer synthesizer(7, 1);
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    std::string read1;
    std::string read2;
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
      synthesizer.appendBackground(read1, read2);
      if (read1.size() < (1u << 20) && pair + 1 < kPairs) continue;
      if (crlf) {
        std::string converted;
        for (const char c : read1) {
          if (c == '\n') converted.push_back('\r');
          converted.push_back(c);
        }
        read1.swap(converted);
      }
      out.write(read1.data(), static_cast<std::streamsize>(read1.size()));
      read1.clear();
      read2.clear();
    }
    if (!out) {
      std::cerr << "Cannot write " << partial << "\n";
      std::exit(1);
    }
  }
  std::filesystem::rename(partial, path);
  return path;
}

void setBytes(benchmark::State& state, std::uintmax_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The scan's reader: the whole copy cut into batches of 1000 records.
void cutCopy(benchmark::State& state, bool crlf) {
  const std::filesystem::path path = copyPath(crlf);
  std::vector<FastqChunk> chunks(kChunksInFlight);
  std::size_t batches = 0;
  for (auto _ : state) {
    RecordCutter cutter;
    if (!cutter.open(path)) state.SkipWithError("cannot open the copy");
    batches = 0;
    for (bool more = true; more; ++batches) {
      FastqChunk& chunk = chunks[batches % kChunksInFlight];
      cutter.cut(chunk, kBatchSize * kLinesPerRecord);
      more = !chunk.endsFile;
    }
    benchmark::DoNotOptimize(batches);
  }
  setBytes(state, std::filesystem::file_size(path));
  state.counters["batches"] = static_cast<double>(batches);
}

// A worker's reading: every line of the batches cut from the copy (held in memory).
void readChunkLines(benchmark::State& state, bool crlf) {
  const std::filesystem::path path = copyPath(crlf);
  std::vector<FastqChunk> chunks;
  RecordCutter cutter;
  if (!cutter.open(path)) state.SkipWithError("cannot open the copy");
  for (bool more = true; more;) {
    cutter.cut(chunks.emplace_back(), kBatchSize * kLinesPerRecord);
    more = !chunks.back().endsFile;
  }
  std::string line;
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (const FastqChunk& chunk : chunks) {
      ChunkLineReader reader(chunk.text, chunk.endsFile, chunk.readError);
      while (reader.readLineWithLimit(line, kFastqLineLimit)) ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  setBytes(state, std::filesystem::file_size(path));
  state.counters["lines"] = static_cast<double>(lines);
}

// The buffered reader: every line of the copy, read from the file.
void readFileLines(benchmark::State& state, bool crlf) {
  const std::filesystem::path path = copyPath(crlf);
  std::string line;
  std::size_t lines = 0;
  for (auto _ : state) {
    LineReader reader;
    if (!reader.open(path)) state.SkipWithError("cannot open the copy");
    lines = 0;
    while (reader.readLineWithLimit(line, kFastqLineLimit)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  setBytes(state, std::filesystem::file_size(path));
  state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

int main(int argc, char** argv) {
  for (const bool crlf : {false, true}) {
    const std::string ends = crlf ? "/CRLF" : "/LF";
    benchmark::RegisterBenchmark(("RecordCutter" + ends).c_str(), [crlf](benchmark::State& s) {
      cutCopy(s, crlf);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ChunkLineReader" + ends).c_str(), [crlf](benchmark::State& s) {
      readChunkLines(s, crlf);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LineReader" + ends).c_str(), [crlf](benchmark::State& s) {
      readFileLines(s, crlf);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
