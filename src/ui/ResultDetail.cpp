/*
 * Prepares what the detail view of one domain shows: the bars of its chart, the quality column and
 * the lines of figures below. The functions only read the record and the domain, and put "unknown"
 * or "none read" where there is no figure to show.
 */
#include "ui/ResultDetail.h"

#include <algorithm>

#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

// Either figure may be missing on its own, so each is tested separately; the Q30 fraction is
// scaled first, 0.93 being passed on as 93.
std::string qualityLine(const char* side, const ReadQualityFigures& figures) {
  const auto q30 = figures.q30Fraction();
  const auto length = figures.meanLength();
  return std::string(side) + ": Q30 " + (q30 ? formatPercent(*q30 * 100.0) : std::string("none read")) +
         ", mean length " + (length ? formatFixed(*length, 1) : std::string("none read"));
}

}  // namespace

std::vector<CountBar> countBars(const MutDomain& domain) {
  std::int64_t longest = 0;
  for (const MutationPtr& entry : domain.mutationMutAr) longest = std::max(longest, entry->match);
  std::vector<CountBar> bars;
  for (const MutationPtr& entry : domain.mutationMutAr) {
    // With counts 5 and 20 the fractions are 0.25 and 1. The test of `longest` avoids a division
    // by zero, and a negative count is drawn as an empty bar.
    const double fraction =
        longest > 0 ? static_cast<double>(std::max<std::int64_t>(entry->match, 0)) / static_cast<double>(longest) : 0.0;
    bars.push_back({entry->name, entry->match, fraction});
  }
  return bars;
}

std::string qualityFailedText(const SummaryForEachPatient& record, const Mutation& entry) {
  return record.hasQualityFigures ? formatLong(entry.qualityFailedPairs) : "unknown";
}

std::string detailFiguresText(const SummaryForEachPatient& record, const MutDomain& domain) {
  const std::int64_t depth = domain.totalNumberOfNormalReads + domain.totalNumberOfMutantReads;
  std::string text = "Depth of " + domain.name + ": " + formatLong(depth) + " reads (normal " +
                     formatLong(domain.totalNumberOfNormalReads) + " + mutant " +
                     formatLong(domain.totalNumberOfMutantReads) + ")\n";
  if (!record.hasQualityFigures) return text + "Read quality: unknown (not recorded for this patient)";
  return text + qualityLine("Read 1", record.read1Quality) + "\n" + qualityLine("Read 2", record.read2Quality);
}

}  // namespace tavlo
