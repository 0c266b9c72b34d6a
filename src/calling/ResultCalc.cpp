#include "calling/ResultCalc.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "calling/PreferenceTable.h"
#include "calling/Vocabulary.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

namespace vocab = vocabulary;

// The normal series Φ(x) = 0.5 + φ(x)·(x + x³/3 + x⁵/(3·5) + …), summed in double precision.
constexpr double kDensityExponentFactor = -0.5;
constexpr double kSqrtTwoPi = 2.5066282746310002;  // √(2π) as the series divides by it
constexpr int kFirstSeriesDivisor = 3;
constexpr int kLastSeriesDivisor = 199;  // at most 99 terms after the first, then the fallback

// The threshold searches take the normal approximation only when mean and variance both
// exceed this; below it the binomial sum is cheap and the approximation poor.
constexpr double kNormalApproximationBound = 5.0;
// Binomial terms beyond the mean count that are smaller than this end the cumulative sum.
constexpr double kBinomialTailCutOff = 1e-10;

// A truly mutant sample is assumed to show mutant reads at this frequency (0.5%).
constexpr double kTrulyMutantReadFrequency = 0.005;
// The BIM genotype needs more than this many reads on one of its two alleles.
constexpr std::int64_t kGenotypeReadsAtMost = 99;
constexpr std::int64_t kWildTypeFactor = 100;  // wt/wt when 100·b < a
constexpr std::int64_t kMutantFactor = 10;     // mut/mut when b > 10·a
constexpr double kMaximumMutantCellRatio = 100.0;
constexpr int kFalsePositiveRateDecimals = 10;
// ln 0.01: the detection limit is what c control reads would still miss with 1% probability.
constexpr double kLogOfOnePercent = -4.605170185988091;

double standardNormalCdf(double x) {
  const double q = x * x;
  const double d = std::exp(kDensityExponentFactor * q);
  // Where the density underflows (x² above about 1490) every term would be zero and the sum
  // would settle at 0.5; the value there is as good as 1 or 0, as where the series does not
  // settle. Deep coverage reaches such arguments in the false-negative search.
  if (d == 0.0) return x > 0 ? 1.0 : 0.0;
  double t = (d * x) / kSqrtTwoPi;
  double s = t;
  for (int i = kFirstSeriesDivisor; i <= kLastSeriesDivisor; i += 2) {
    t = (q / static_cast<double>(i)) * t;
    const double next = s + t;
    if (next == s) return next + 0.5;
    s = next;
  }
  return x > 0 ? 1.0 : 0.0;  // also for a NaN
}

double firstBinomialTerm(std::int64_t n, double p) { return std::pow(1.0 - p, static_cast<double>(n)); }

// b(k) from b(k − 1); the order of the operations is part of the result.
double nextBinomialTerm(double previous, std::int64_t k, std::int64_t n, double p) {
  return (p / (1.0 - p)) * (static_cast<double>(n - k + 1) / static_cast<double>(k) * previous);
}

struct Cumulative {
  double value;
  bool cutOff;  // the sum ended at the tail cut-off, so C has this value for every larger k too
};

// C(k) for k = 0, 1, 2, … in turn, each sum carried on from the one before: a search walks
// k upwards, and summing afresh at every k would cost k²/2 terms where every term underflows
// and the walk runs to n. The terms are added in the same order, so every value is the same.
class CumulativeBinomialWalk {
 public:
  CumulativeBinomialWalk(std::int64_t n, double p) : m_n(n), m_p(p), m_tailStart(static_cast<double>(n + 1) * p) {}

  // C(k); k must not be below the k of the previous call.
  Cumulative upTo(std::int64_t k) {
    if (k < 0) return {0.0, false};
    while (!m_cutOff && m_next <= k) {
      m_term = m_next == 0 ? firstBinomialTerm(m_n, m_p) : nextBinomialTerm(m_term, m_next, m_n, m_p);
      if (static_cast<double>(m_next) > m_tailStart && m_term < kBinomialTailCutOff) {
        m_cutOff = true;
      } else {
        m_sum += m_term;
        ++m_next;
      }
    }
    return {m_sum, m_cutOff};
  }

 private:
  std::int64_t m_n;
  double m_p;
  double m_tailStart;
  std::int64_t m_next = 0;  // the index of the next term to add
  double m_term = 0.0;
  double m_sum = 0.0;
  bool m_cutOff = false;
};

// The distribution of mutant reads among n reads at frequency p that both threshold searches
// walk, k by k upwards: the normal approximation without continuity correction, or the
// cumulative binomial.
class ThresholdDistribution {
 public:
  ThresholdDistribution(std::int64_t n, double p) : m_binomial(n, p) {
    m_mean = static_cast<double>(n) * p;
    const double variance = (1.0 - p) * m_mean;
    m_normal = m_mean > kNormalApproximationBound && variance > kNormalApproximationBound;
    m_standardDeviation = std::sqrt(variance);
  }

  bool normal() const { return m_normal; }

  struct Value {
    double probability;
    bool final;  // F keeps this value for every larger k
  };

  // F(k); k must not be below the k of the previous call.
  Value at(std::int64_t k) {
    if (m_normal) {
      const double x = (static_cast<double>(k) - m_mean) / m_standardDeviation;
      return {standardNormalCdf(x), x > 0 && std::exp(kDensityExponentFactor * x * x) == 0.0};
    }
    const Cumulative c = m_binomial.upTo(k);
    return {c.value, c.cutOff};
  }

 private:
  CumulativeBinomialWalk m_binomial;
  double m_mean = 0.0;
  double m_standardDeviation = 0.0;
  bool m_normal = false;
};

// The first k from 1 on at which F(k) reaches the target (the target is no longer above it;
// a NaN on either side also ends the walk). A rate the distribution never reaches would keep
// the walk going for ever, so it stops at k = n + 1, or earlier once F cannot change any more,
// and answers nothing.
std::optional<std::int64_t> firstCountReaching(ThresholdDistribution& distribution, std::int64_t n, double target) {
  for (std::int64_t k = 1; k <= n + 1; ++k) {
    const ThresholdDistribution::Value value = distribution.at(k);
    if (!(target > value.probability)) return k;
    if (value.final) break;
  }
  return std::nullopt;
}

std::string text(std::string_view fixedText) { return std::string(fixedText); }

void setCall(Mutation& entry, std::string_view call) {
  entry.posNegDetectedOrAlleleType = call;
  entry.mutantCellRatio.clear();
  entry.comment.clear();
}

std::string_view presence(const Mutation& entry, std::string_view seen, std::string_view notSeen) {
  return entry.match != 0 ? seen : notSeen;
}

void callGenotype(MutDomain& domain) {
  // Without its two alleles the genotype cannot be formed; such a domain gets no call.
  if (domain.mutationMutAr.size() < 2) return;
  Mutation& first = *domain.mutationMutAr[0];
  const std::int64_t a = first.match;
  const std::int64_t b = domain.mutationMutAr[1]->match;
  if (a <= kGenotypeReadsAtMost && b <= kGenotypeReadsAtMost) {
    setCall(first, vocab::kNotDetermined);
  } else if (kWildTypeFactor * b < a) {
    setCall(first, vocab::kWildTypeHomozygous);
  } else if (b > kMutantFactor * a) {
    setCall(first, vocab::kMutantHomozygous);
  } else {
    setCall(first, vocab::kHeterozygous);
  }
}

void callSomaticDNA(const ResultCalc& calc, MutDomain& domain, std::int64_t nD1Threshold,
                    bool calculateFalsePositiveRate) {
  if (domain.mutationMutAr.size() < 2) return;
  for (std::size_t i = 1; i < domain.mutationMutAr.size(); ++i) {
    Mutation& entry = *domain.mutationMutAr[i];
    const std::int64_t m = entry.match;
    const std::int64_t t = domain.totalNumberOfNormalReads + m;
    if (t < nD1Threshold) {
      setCall(entry, vocab::kTooFewInformativeReads);
      continue;
    }
    const auto [falseNegative, falsePositive] = calc.somaticThresholds(entry, t);
    if (m <= falseNegative) {
      setCall(entry, vocab::kNegative);
    } else if (m >= falsePositive && m >= 1) {
      // A threshold of 0 (few reads, a small background) would otherwise call an entry
      // without a single mutant read positive.
      entry.posNegDetectedOrAlleleType = vocab::kPositive;
      entry.mutantCellRatio = formatPercent(mutantCellRatioPercent(m, t));
      entry.comment = calculateFalsePositiveRate
                          ? formatFixed(calc.falsePositiveRate(m, t, entry.referenceFrequencyOfTheMutantReads),
                                        kFalsePositiveRateDecimals)
                          : std::string();
    } else if (t < entry.minimumRequiredNumberOfInformativeReads) {
      setCall(entry, vocab::kNotDetermined);
    }
    // Otherwise the count lies between the thresholds with enough reads: the entry keeps its call.
  }
}

void callGermlineMRNA(MutDomain& domain) {
  if (domain.mutationMutAr.empty()) return;
  Mutation& first = *domain.mutationMutAr[0];
  setCall(first, presence(first, vocab::kDetected, vocab::kNotDetectedCall));
}

void callFusionRNA(MutDomain& domain) {
  if (domain.mutationMutAr.empty()) return;
  auto& entries = domain.mutationMutAr;
  if (!namesInternalControl(*entries[0])) {
    for (const MutationPtr& entry : entries)
      entry->posNegDetectedOrAlleleType = presence(*entry, vocab::kPositive, vocab::kNegative);
    return;
  }
  Mutation& control = *entries[0];
  control.posNegDetectedOrAlleleType = presence(control, vocab::kDetected, vocab::kNotDetectedCall);
  bool anyPositive = false;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    entries[i]->posNegDetectedOrAlleleType = presence(*entries[i], vocab::kPositive, vocab::kNegative);
    anyPositive = anyPositive || entries[i]->match != 0;
  }
  // A working control with no fusion seen: the last entry's comment says "copies".
  entries.back()->comment = control.match != 0 && !anyPositive ? text(vocab::kCopiesComment) : std::string();
}

// Hands out the patient number to the first row of a kind and the empty string to later ones.
class PatientNumberOnce {
 public:
  explicit PatientNumberOnce(const std::string& patientNo) : m_patientNo(patientNo) {}
  std::string take() {
    if (!m_pending) return {};
    m_pending = false;
    return m_patientNo;
  }

 private:
  const std::string& m_patientNo;
  bool m_pending = true;
};

// The OAZ1 marker: reads mean the RNA is intact.
void describeRnaQuality(const Mutation& marker, std::string& diagnosis, std::string& numberOfReads) {
  if (marker.match != 0) {
    diagnosis = vocab::kRnaNotDegraded;
    numberOfReads = formatLong(marker.match);
  } else {
    diagnosis = vocab::kRnaDegraded;
    numberOfReads = vocab::kZeroReads;
  }
}

// "<%ld copies": the copy number of a transcript that c control reads would still miss with a
// probability of 1%, relative to the assumed copy number of the internal control.
std::string detectionLimit(std::int64_t controlReads, std::int64_t copyNumber) {
  const double limit =
      (1.0 - std::exp(kLogOfOnePercent / static_cast<double>(controlReads))) * static_cast<double>(copyNumber);
  return text(vocab::kDetectionLimitPrefix) + formatLong(static_cast<std::int64_t>(limit)) +
         text(vocab::kDetectionLimitSuffix);
}

void summarizeGermlineDNA(const MutDomainPtr& domain, PatientNumberOnce& dnaPatientNo, SummaryForEachPatient& record) {
  if (domain->name != vocab::kGenotypedDomainName || domain->mutationMutAr.size() < 2) return;
  auto row = std::make_shared<ReportGermlineDNA>();
  row->mutDomain = domain;
  row->patientNo = dnaPatientNo.take();
  row->areaSearched = domain->name;
  row->allelicType = domain->mutationMutAr[0]->posNegDetectedOrAlleleType;
  record.germlineDNAResultMutAr = {row};
}

void summarizeSomaticDNA(const MutDomainPtr& domain, PatientNumberOnce& dnaPatientNo, SummaryForEachPatient& record) {
  const auto& entries = domain->mutationMutAr;
  bool anyRow = false;
  bool anyTooFewReads = false;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Mutation& entry = *entries[i];
    anyTooFewReads = anyTooFewReads || entry.posNegDetectedOrAlleleType == vocab::kTooFewInformativeReads;
    if (entry.posNegDetectedOrAlleleType != vocab::kPositive) continue;
    auto row = std::make_shared<ReportSomaticDNA>();
    row->mutDomain = domain;
    row->patientNo = dnaPatientNo.take();
    row->areaSearched = entry.name;
    row->diagnosis = vocab::kPositive;
    row->mutantCellRatio = entry.mutantCellRatio;
    row->comment = entry.comment;
    record.somaticDNAResultMutAr.push_back(row);
    anyRow = true;
  }
  if (anyRow) return;
  auto row = std::make_shared<ReportSomaticDNA>();
  row->mutDomain = domain;
  row->patientNo = dnaPatientNo.take();
  row->areaSearched = domain->name;
  row->diagnosis = anyTooFewReads ? vocab::kTooFewInformativeReads : vocab::kNegative;
  record.somaticDNAResultMutAr.push_back(row);
}

void summarizeGermlineRNA(const MutDomainPtr& domain, SummaryForEachPatient& record) {
  if (domain->mutationMutAr.empty() || domain->mutationMutAr[0]->name != vocab::kRnaQualityMarkerName) return;
  auto row = std::make_shared<ReportGermlineRNA>();
  row->mutDomain = domain;
  row->gene = domain->name;
  describeRnaQuality(*domain->mutationMutAr[0], row->diagnosis, row->numberOfReads);
  record.germlineRNAResultMutAr = {row};
}

void summarizeSomaticRNA(const MutDomainPtr& domain, PatientNumberOnce& rnaPatientNo, SummaryForEachPatient& record,
                         std::int64_t copyNumberOfInternalControl) {
  const auto& entries = domain->mutationMutAr;
  if (entries.empty()) return;
  bool anyRow = false;
  for (const MutationPtr& entry : entries) {
    if (entry->posNegDetectedOrAlleleType != vocab::kPositive) continue;
    auto row = std::make_shared<ReportSomaticRNA>();
    row->mutDomain = domain;
    row->patientNo = rnaPatientNo.take();
    row->gene = entry->name;
    row->diagnosis = vocab::kPositive;
    row->numberOfReads = formatLong(entry->match);
    record.somaticRNAResultMutAr.push_back(row);
    anyRow = true;
  }
  if (anyRow) return;
  auto row = std::make_shared<ReportSomaticRNA>();
  row->mutDomain = domain;
  row->patientNo = rnaPatientNo.take();
  row->gene = domain->name;
  const Mutation& first = *entries[0];
  if (first.name == vocab::kRnaQualityMarkerName) {
    describeRnaQuality(first, row->diagnosis, row->numberOfReads);
  } else if (namesInternalControl(first) && first.match != 0) {
    row->diagnosis = vocab::kNegative;
    row->numberOfReads = formatLong(first.match);
    row->comment = detectionLimit(first.match, copyNumberOfInternalControl);
  } else if (namesInternalControl(first)) {
    row->diagnosis = vocab::kControlNotWorking;
  } else {
    row->diagnosis = vocab::kNotDetectedDiagnosis;
    row->numberOfReads = vocab::kZeroReads;
  }
  record.somaticRNAResultMutAr.push_back(row);
}

}  // namespace

bool namesInternalControl(const Mutation& entry) {
  return entry.name.find(vocab::kInternalControlNamePart) != std::string::npos;
}

double mutantCellRatioPercent(std::int64_t mutantReads, std::int64_t informativeReads) {
  double x = static_cast<double>(mutantReads) / static_cast<double>(informativeReads);
  x = x * 100.0;
  x = x + x;
  return std::min(kMaximumMutantCellRatio, x);
}

double ResultCalc::p_nor(double x) const { return standardNormalCdf(x); }

double ResultCalc::q_nor(double x) const { return 1.0 - standardNormalCdf(x); }

double ResultCalc::binomialValueAt(std::int64_t k, std::int64_t totalNoReads, double frequencyOfMutantReads) const {
  if (k < 0) return 0.0;  // no sample shows a negative number of reads
  double term = firstBinomialTerm(totalNoReads, frequencyOfMutantReads);
  for (std::int64_t i = 1; i <= k; ++i) term = nextBinomialTerm(term, i, totalNoReads, frequencyOfMutantReads);
  return term;
}

double ResultCalc::cumBinomialToNumberOfReads(std::int64_t k, std::int64_t totalNoReads,
                                              double frequencyOfMutantReads) const {
  return CumulativeBinomialWalk(totalNoReads, frequencyOfMutantReads).upTo(k).value;
}

// (The smallest k ≥ 0 with F(k) ≥ r) − 1; n when no k up to n + 1 reaches r.
double ResultCalc::noMutantReadsAtFalseNegativeThresholdForTotalNoReads(std::int64_t n,
                                                                        double frequencyOfTruelyMutantReads,
                                                                        double falseNegativeRate) const {
  ThresholdDistribution distribution(n, frequencyOfTruelyMutantReads);
  if (!(falseNegativeRate > distribution.at(0).probability)) return -1.0;
  const auto k = firstCountReaching(distribution, n, falseNegativeRate);
  return static_cast<double>(k ? *k - 1 : n);
}

// With K the smallest count whose F reaches 1 − r: K in the binomial branch, K − 1 in the
// normal one; n + 1, which no count of n reads reaches, when no k up to n + 1 reaches it.
double ResultCalc::noMutantReadsAtFalsePositiveThresholdForTotalNoReads(std::int64_t n,
                                                                        double frequencyOfFalselyMutantReads,
                                                                        double falsePositiveRate) const {
  const double target = 1.0 - falsePositiveRate;
  ThresholdDistribution distribution(n, frequencyOfFalselyMutantReads);
  const bool normal = distribution.normal();
  if (!(target > distribution.at(0).probability)) return normal ? -1.0 : 0.0;
  const auto k = firstCountReaching(distribution, n, target);
  if (!k) return static_cast<double>(n + 1);
  return static_cast<double>(normal ? *k - 1 : *k);
}

double ResultCalc::falsePositiveRate(std::int64_t mutantReads, std::int64_t informativeReads,
                                     double referenceFrequency) const {
  return std::fabs(1.0 - cumBinomialToNumberOfReads(mutantReads, informativeReads, referenceFrequency));
}

SomaticThresholds ResultCalc::somaticThresholds(const Mutation& entry, std::int64_t informativeReads) const {
  return {static_cast<std::int64_t>(noMutantReadsAtFalseNegativeThresholdForTotalNoReads(
              informativeReads, kTrulyMutantReadFrequency, entry.allowableFalseNegativeRate)),
          static_cast<std::int64_t>(noMutantReadsAtFalsePositiveThresholdForTotalNoReads(
              informativeReads, entry.referenceFrequencyOfTheMutantReads, entry.allowableFalsePositiveRate))};
}

void ResultCalc::calculateResult(MutDomain& domain) const {
  const std::int64_t nD1Threshold = m_settings.nD1Threshold;
  const bool calculateFalsePositiveRate = m_settings.calculateFalsePositiveRate;

  if (domain.type == vocab::kTypeGermline) {
    if (domain.name == vocab::kGenotypedDomainName) callGenotype(domain);
  } else if (domain.type == vocab::kTypeSomaticDNA) {
    callSomaticDNA(*this, domain, nD1Threshold, calculateFalsePositiveRate);
  } else if (domain.type == vocab::kTypeGermlineMRNA) {
    callGermlineMRNA(domain);
  } else if (domain.type == vocab::kTypeFusionRNA) {
    callFusionRNA(domain);
  }
}

void ResultCalc::summarizeResultForPatient(const std::string& patientNo, const MutDomainList& mutDomains,
                                           SummaryForEachPatient& summaryForEachPatient) const {
  // The first DNA row (germline or somatic) and the first somatic RNA row carry the number.
  PatientNumberOnce dnaPatientNo(patientNo);
  PatientNumberOnce rnaPatientNo(patientNo);
  for (const MutDomainPtr& domain : mutDomains) {
    if (domain->type == vocab::kTypeGermline) {
      summarizeGermlineDNA(domain, dnaPatientNo, summaryForEachPatient);
    } else if (domain->type == vocab::kTypeSomaticDNA) {
      summarizeSomaticDNA(domain, dnaPatientNo, summaryForEachPatient);
    } else if (domain->type == vocab::kTypeGermlineMRNA) {
      summarizeGermlineRNA(domain, summaryForEachPatient);
    } else if (domain->type == vocab::kTypeFusionRNA) {
      summarizeSomaticRNA(domain, rnaPatientNo, summaryForEachPatient, m_settings.copyNumberOfInternalControl);
    }
  }
}

}  // namespace tavlo
