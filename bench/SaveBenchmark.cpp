// Saving a result document: the whole archive (records to bytes) and the binary property-list
// writer alone, for a 1,000-entry panel of 96 patients and a 100,000-entry panel of one. Each
// patient holds its own copy of the panel with counts and calls, and a report row per domain,
// as an analysis leaves them. The time of a save should grow with the document, not faster.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AnalysedRecords.h"
#include "calling/ResultArchiveCoding.h"
#include "platform/KeyedArchivePlist.h"

namespace {

using namespace tavlo;
using demo::analysedRecords;

void saveDocument(benchmark::State& state) {
  const MainMutDictionary root{analysedRecords(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), 0,
                               std::nullopt};
  std::vector<std::uint8_t> bytes;
  std::string message;
  for (auto _ : state) {
    if (!archivedDataWithRootObject(root, bytes, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void writeBinaryPlist(benchmark::State& state) {
  const MainMutDictionary root{analysedRecords(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), 0,
                               std::nullopt};
  std::vector<std::uint8_t> bytes;
  std::string message;
  platform::PropertyList plist;
  if (!archivedDataWithRootObject(root, bytes, message) || !platform::readPropertyList(bytes, plist, message)) {
    state.SkipWithError(message.c_str());
    return;
  }
  for (auto _ : state) {
    if (!platform::writeBinaryPropertyList(plist, bytes, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
}

// {entries, patients}; 24 and 48 patients show how the time grows with the document.
BENCHMARK(saveDocument)->Args({1000, 24})->Args({1000, 48})->Args({1000, 96})->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(writeBinaryPlist)->Args({1000, 96})->Args({100'000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
