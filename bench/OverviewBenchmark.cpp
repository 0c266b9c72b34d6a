// The run overview of a document window: taking a patient list (every cell made anew, as after
// each patient of a batch), sorting it by a number or a text column and filtering it by a search
// text, for 96 patients of a 100- and a 1,000-entry panel. Each runs on the main thread, so
// each must stay well under a frame (16 ms) for the window to keep up with a lab's largest run.

#include <benchmark/benchmark.h>

#include "AnalysedRecords.h"
#include "ui/RunOverview.h"

namespace {

using namespace tavlo;

// {entries, patients}
void takePatients(benchmark::State& state) {
  const auto patients = demo::analysedRecords(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RunOverview overview;
  for (auto _ : state) {
    overview.setPatients(patients);
    benchmark::DoNotOptimize(overview.rowCount());
  }
  state.counters["columns"] = static_cast<double>(overview.columns().size());
}

// {entries, patients, column}: column 3 holds numbers (read pairs), the last one a domain's calls.
void sortByColumn(benchmark::State& state) {
  const auto patients = demo::analysedRecords(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RunOverview overview;
  overview.setPatients(patients);
  const std::size_t column =
      state.range(2) < 0 ? overview.columns().size() - 1 : static_cast<std::size_t>(state.range(2));
  bool ascending = true;
  for (auto _ : state) {
    overview.sortBy(column, ascending);
    ascending = !ascending;
    benchmark::DoNotOptimize(overview.patientIndex(0));
  }
}

void filterByText(benchmark::State& state) {
  const auto patients = demo::analysedRecords(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RunOverview overview;
  overview.setPatients(patients);
  bool narrow = true;
  for (auto _ : state) {
    overview.setFilter(narrow ? "P42" : "");
    narrow = !narrow;
    benchmark::DoNotOptimize(overview.rowCount());
  }
}

BENCHMARK(takePatients)->Args({100, 96})->Args({1000, 96})->Unit(benchmark::kMillisecond);
BENCHMARK(sortByColumn)->Args({1000, 96, 3})->Args({1000, 96, -1})->Unit(benchmark::kMillisecond);
BENCHMARK(filterByText)->Args({1000, 96})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
