#pragma once

#include <cstdint>
#include <string>

#include "calling/RunSettings.h"
#include "calling/SummaryForEachPatient.h"
#include "catalogue/MutDomain.h"

namespace tavlo {

// The two counts a somatic DNA mutant entry's reads are called against: "Negative" at
// falseNegative or fewer, "Positive" at falsePositive or more (and at least one read).
struct SomaticThresholds {
  std::int64_t falseNegative = 0;
  std::int64_t falsePositive = 0;
};

// Whether a fusion domain's first entry is its internal control: its name says "control".
bool namesInternalControl(const Mutation& entry);

// The mutant cell ratio in percent: twice the share of mutant reads (each mutant cell carries one
// mutant and one normal copy), at most 100.
double mutantCellRatioPercent(std::int64_t mutantReads, std::int64_t informativeReads);

// Read-count statistics, the per-entry calls and the per-patient report rows.
class ResultCalc {
 public:
  // The calls use the thresholds and switches of `settings`, taken when the job started.
  explicit ResultCalc(CallSettings settings = {}) : m_settings(settings) {}

  // Statistics: pure functions of their arguments.
  double p_nor(double x) const;
  double q_nor(double x) const;
  double binomialValueAt(std::int64_t k, std::int64_t totalNoReads, double frequencyOfMutantReads) const;
  double cumBinomialToNumberOfReads(std::int64_t k, std::int64_t totalNoReads, double frequencyOfMutantReads) const;
  double noMutantReadsAtFalseNegativeThresholdForTotalNoReads(std::int64_t n, double frequencyOfTruelyMutantReads,
                                                              double falseNegativeRate) const;
  double noMutantReadsAtFalsePositiveThresholdForTotalNoReads(std::int64_t n, double frequencyOfFalselyMutantReads,
                                                              double falsePositiveRate) const;
  // The chance that `mutantReads` or more of `informativeReads` are mutant by background alone,
  // at the entry's reference frequency: the rate a positive somatic DNA call reports.
  double falsePositiveRate(std::int64_t mutantReads, std::int64_t informativeReads, double referenceFrequency) const;
  // The thresholds of a somatic DNA mutant entry for its informative reads (normal plus its own).
  SomaticThresholds somaticThresholds(const Mutation& entry, std::int64_t informativeReads) const;

  // Calls every entry of one domain from its counts.
  void calculateResult(MutDomain& domain) const;
  // Turns the calls of a patient's catalogue copy into the record's report rows.
  void summarizeResultForPatient(const std::string& patientNo, const MutDomainList& mutDomains,
                                 SummaryForEachPatient& summaryForEachPatient) const;

 private:
  CallSettings m_settings;
};

}  // namespace tavlo
