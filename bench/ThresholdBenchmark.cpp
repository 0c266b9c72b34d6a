// The false-positive threshold search where every binomial term underflows to zero (a
// reference frequency close to 1 with a variance of at most 5): the walk runs to n, so its
// time shows whether each step costs one term or a whole new sum. (Up to n = 50,000 the
// variance stays at most 5, so the binomial branch is the one measured.)

#include <benchmark/benchmark.h>

#include <cstdint>

#include "calling/ResultCalc.h"

namespace {

void falsePositiveSearchWithUnderflowingTerms(benchmark::State& state) {
  const tavlo::ResultCalc calc;  // the threshold search uses no setting
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(n, 0.9999, 0.01));
  }
  state.SetComplexityN(n);
}

BENCHMARK(falsePositiveSearchWithUnderflowingTerms)->RangeMultiplier(2)->Range(5000, 40000)->Complexity();

}  // namespace
