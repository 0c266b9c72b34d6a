/*
 * Builds patient records in the state an analysis leaves them, without reading any FASTQ file. One
 * template panel is made first; each record is then initialised from it and filled with drawn
 * counts, calls and a report row per domain. The sequences come from a generator seeded with the
 * number of entries and the counts from another seeded with the number of patients, so equal
 * arguments give equal records.
 */
#include "AnalysedRecords.h"

#include <cstdint>

#include "Prng.h"

namespace tavlo::demo {

namespace {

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
    // Opening a domain at i = 0 is what makes every later back() valid; 25 entries give D0 and D1
    // with ten each and D2 with five.
    if (i % 10 == 0) {
      domains.push_back(std::make_shared<MutDomain>());
      domains.back()->name = "D" + std::to_string(i / 10);
      domains.back()->type = i % 20 == 0 ? "SomaticDNA" : "Germline";
    }
    auto entry = std::make_shared<Mutation>();
    entry->name = "E" + std::to_string(i);
    entry->seq = randomBases(random, 50);
    // The core is bases 15 to 39; the two ten-base pieces below are its first ten (15 to 24) and
    // its last ten (30 to 39).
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

}  // namespace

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
        // Draws 0 to 1999; exactly 1000 still gives "-". The ratio uses integer division, so 1234
        // becomes "61.0%" and the highest is "99.0%".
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

}  // namespace tavlo::demo
