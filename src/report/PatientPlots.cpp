/*
 * Turns a patient's domains into chart descriptions and passes them to writeBarChart. The first
 * chart has a bar for each catalogue entry, whatever the type of its domain. The second covers
 * somatic DNA and sets each mutant entry's ratio beside its thresholds, which are asked of
 * ResultCalc here as read counts and converted to percentages, so that bar and marks share one
 * axis.
 */
#include "calling/ResultCalc.h"
#include "calling/Vocabulary.h"
#include "platform/NumberFormat.h"
#include "report/BarChart.h"
#include "report/ReportSections.h"

namespace tavlo::report {

namespace {

// Used by both the legend and the marks, which must name the same style for the legend to explain
// the line. The views point at literals, so they stay valid as long as a chart holds them.
constexpr std::string_view kFalseNegativeMark = "false-negative";
constexpr std::string_view kFalsePositiveMark = "false-positive";

BarChart readPairsPerEntry(const SummaryForEachPatient& patient) {
  BarChart chart{"Read pairs per catalogue entry", "read pairs", {}, {}, std::nullopt, true};
  for (const MutDomainPtr& domain : patient.mutDomains) {
    for (const MutationPtr& entry : domain->mutationMutAr) {
      // The bar of a call that the window colours takes its colour.
      chart.bars.push_back({entry->name,
                            static_cast<double>(entry->match),
                            formatLong(entry->match),
                            statusClass(entry->posNegDetectedOrAlleleType),
                            {},
                            ""});
    }
  }
  return chart;
}

// Each mutant entry of a somatic DNA domain: its mutant cell ratio beside the ratios its two
// thresholds stand for at its informative reads; the call says which one decided it.
BarChart somaticRatios(const SummaryForEachPatient& patient) {
  BarChart chart{"Somatic DNA: mutant cell ratio against the thresholds of its call",
                 "mutant cell ratio, %",
                 {},
                 {{"", "mutant cell ratio"},
                  {kFalseNegativeMark, "Negative at or below"},
                  {kFalsePositiveMark, "Positive at or above"}},
                 std::nullopt,
                 false};
  const ResultCalc calc;
  for (const MutDomainPtr& domain : patient.mutDomains) {
    if (domain->type != vocabulary::kTypeSomaticDNA) continue;
    // Starts at 1 because the entry at 0 is not a mutant. A domain with one entry or none adds no
    // bar.
    for (std::size_t index = 1; index < domain->mutationMutAr.size(); ++index) {
      const Mutation& entry = *domain->mutationMutAr[index];
      // The domain's normal reads plus this entry's own, leaving out its other mutants: 90 normal
      // and 10 matching reads give 100.
      const std::int64_t informativeReads = domain->totalNumberOfNormalReads + entry.match;
      const std::string& call = entry.posNegDetectedOrAlleleType;
      Bar bar{entry.name, std::nullopt, call.empty() ? "no call" : call, "", {}, ""};
      // Leaves before any ratio is taken, so the divisor below is above zero. The bar keeps no
      // value and its text says why, as in "no call: 0 informative reads".
      if (call == vocabulary::kTooFewInformativeReads || informativeReads <= 0) {
        bar.valueText += ": " + formatLong(informativeReads) + " informative reads";
        chart.bars.push_back(std::move(bar));
        continue;
      }
      const double ratio = mutantCellRatioPercent(entry.match, informativeReads);
      // Both thresholds are counts of reads for this number of informative reads, so they differ
      // from entry to entry and must be converted with the same divisor as the ratio.
      const auto [falseNegative, falsePositive] = calc.somaticThresholds(entry, informativeReads);
      bar.value = ratio;
      bar.valueText += ", " + formatPercent(ratio);
      bar.kind = statusClass(call);
      // The 0.0 is a filler that is never shown: the mark and the note below both test
      // falseNegative again. A threshold of 0 reads does get its mark.
      const double negativeAtMost = falseNegative >= 0 ? mutantCellRatioPercent(falseNegative, informativeReads) : 0.0;
      const double positiveFrom = mutantCellRatioPercent(falsePositive, informativeReads);
      // A threshold of -1 reads: no count is "Negative", and no mark stands for it.
      if (falseNegative >= 0) bar.marks.push_back({negativeAtMost, kFalseNegativeMark});
      bar.marks.push_back({positiveFrom, kFalsePositiveMark});
      // The negative part drops out together with its mark, so the note describes just the lines
      // drawn.
      bar.note = (falseNegative >= 0 ? "Negative at or below " + formatPercent(negativeAtMost) + ", " : "") +
                 "Positive at or above " + formatPercent(positiveFrom) + " of " + formatLong(informativeReads) +
                 " informative reads";
      chart.bars.push_back(std::move(bar));
    }
  }
  return chart;
}

}  // namespace

void writePatientPlots(HtmlWriter& html, const SummaryForEachPatient& patient) {
  writeBarChart(html, readPairsPerEntry(patient));
  // Stays empty when no somatic DNA domain has an entry after its first; the chart is then left
  // out.
  const BarChart ratios = somaticRatios(patient);
  if (!ratios.bars.empty()) writeBarChart(html, ratios);
}

}  // namespace tavlo::report
