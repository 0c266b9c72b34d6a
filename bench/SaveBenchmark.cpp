// Saving a result document: the whole archive (records to bytes) and the binary property-list
// writer alone, for a 1,000-entry panel of 96 patients and a 100,000-entry panel of one. Each
// patient holds its own copy of the panel with counts and calls, and a report row per domain,
// as an analysis leaves them. The time of a save should grow with the document, not faster.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Prng.h"
#include "calling/ResultArchiveCoding.h"
#include "calling/SummaryForEachPatient.h"
#include "platform/KeyedArchivePlist.h"

namespace {

using namespace tavlo;

std::string randomBases(demo::Prng& random, int length) {
  std::string bases;
  for (int i = 0; i < length; ++i) bases += "ACGT"[random.next() % 4];
  return bases;
}

// A panel of `entries` entries, ten to a domain, each with a distinct 50-base sequence.
MutDomainList panel(int entries) {
  demo::Prng random(static_cast<std::uint64_t>(entries));
  MutDomainList domains;
  for (int i = 0; i < entries; ++i) {
    if (i % 10 == 0) {
      domains.push_back(std::make_shared<MutDomain>());
      domains.back()->name = "D" + std::to_string(i / 10);
      domains.back()->type = i % 20 == 0 ? "SomaticDNA" : "Germline";
    }
    auto entry = std::make_shared<Mutation>();
    entry->name = "E" + std::to_string(i);
    entry->seq = randomBases(random, 50);
    entry->coreSeq = entry->seq.substr(15, 25);
    entry->before10bp = entry->seq.substr(15, 10);
    entry->after10bp = entry->seq.substr(30, 10);
    entry->strandRequiredToRead = "R1R2";
    entry->referenceFrequencyOfTheMutantReads = 0.001;
    entry->allowableFalsePositiveRate = 0.01;
    entry->allowableFalseNegativeRate = 0.01;
    entry->minimumRequiredNumberOfInformativeReads = 500;
    domains.back()->mutationMutAr.push_back(entry);
  }
  return domains;
}

std::vector<SummaryForEachPatientPtr> analysedRecords(int entries, int patients) {
  const MutDomainList catalogue = panel(entries);
  demo::Prng random(static_cast<std::uint64_t>(patients));
  std::vector<SummaryForEachPatientPtr> records;
  for (int p = 0; p < patients; ++p) {
    SummaryForEachPatientPtr record = SummaryForEachPatient::initWithMutDomains(catalogue);
    record->patientNo = std::to_string(p + 1);
    record->file1 = "P" + record->patientNo + "_S1_L001_R1_001.fastq.gz";
    record->file2 = "P" + record->patientNo + "_S1_L001_R2_001.fastq.gz";
    for (const MutDomainPtr& domain : record->mutDomains) {
      for (const MutationPtr& entry : domain->mutationMutAr) {
        entry->match = static_cast<std::int64_t>(random.next() % 2000);
        entry->posNegDetectedOrAlleleType = entry->match > 1000 ? "Positive" : "-";
        entry->mutantCellRatio = std::to_string(entry->match / 20) + ".0%";
      }
      auto row = std::make_shared<ReportGermlineDNA>();
      row->mutDomain = domain;
      row->areaSearched = domain->name;
      row->allelicType = "wild type";
      record->germlineDNAResultMutAr.push_back(row);
    }
    records.push_back(record);
  }
  return records;
}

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
