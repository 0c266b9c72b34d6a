/*
 * Derives the figures that outputs show from a patient's record, its domains and its report rows.
 * Numbers that were already formatted as text are taken over only if they are plain decimal
 * numbers, and counts are turned into percentages and means here. Nothing in the record is
 * changed, and missing figures come out as empty texts or empty optionals.
 */
#include "calling/RecordFigures.h"

#include "calling/ResultCalc.h"
#include "calling/Vocabulary.h"
#include "platform/JsonWriter.h"
#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

// 1 of 8 gives "12.5"; the early return keeps a zero total out of the division.
std::string percentOf(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return "0.0";
  return formatFixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The index must lie inside the domain's entries, as it is not checked.
EntryFigures entryFigures(const MutDomain& domain, std::size_t index) {
  const Mutation& entry = *domain.mutationMutAr[index];
  EntryFigures figures;
  figures.readCount = entry.match;
  figures.call = entry.posNegDetectedOrAlleleType;
  std::string ratio = entry.mutantCellRatio;
  if (!ratio.empty() && ratio.back() == '%') ratio.pop_back();
  // "18.2%" has lost its sign by now and passes as "18.2"; a text that is no number leaves the
  // field empty.
  if (platform::isJsonNumber(ratio)) figures.mutantCellRatioPercent = ratio;
  if (domain.type != vocabulary::kTypeSomaticDNA || index == 0) return figures;
  // Only this entry's own reads are added: 480 normal reads and 20 matches make 500, whatever the
  // domain's other mutants counted.
  const std::int64_t informativeReads = domain.totalNumberOfNormalReads + entry.match;
  figures.informativeReads = informativeReads;
  // A positive entry's comment holds the rate when the run calculated it; the same calculation
  // gives it again with all its digits.
  if (platform::isJsonNumber(entry.comment)) {
    figures.falsePositiveRate = formatShortest(
        ResultCalc().falsePositiveRate(entry.match, informativeReads, entry.referenceFrequencyOfTheMutantReads));
  }
  return figures;
}

std::optional<EntryFigures> rowEntryFigures(const ReportSomaticDNA& row) {
  if (!row.mutDomain || row.diagnosis != vocabulary::kPositive) return std::nullopt;
  const auto& entries = row.mutDomain->mutationMutAr;
  // Starts at 1 because entry 0 of a somatic DNA domain gets no informative reads or rate in
  // entryFigures. The first entry with the row's name wins.
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i]->name == row.areaSearched) return entryFigures(*row.mutDomain, i);
  return std::nullopt;
}

std::string sampleName(const SummaryForEachPatient& record) { return sampleName(record.file1); }

std::string sampleName(const std::string& name) {
  // Searches from the right and moves left past a "_S" without digits and a closing underscore:
  // "A_S12_Sx_R1" fails at "_Sx", then matches "_S12_" and gives "A". At position 0 the search
  // must end, since `at - 1` would wrap round and start again from the right.
  for (std::size_t at = name.rfind("_S"); at != std::string::npos;
       at = at == 0 ? std::string::npos : name.rfind("_S", at - 1)) {
    std::size_t end = at + 2;
    while (end < name.size() && isDigit(name[end])) ++end;
    if (end > at + 2 && end < name.size() && name[end] == '_') return name.substr(0, at);
  }
  return name;
}

ReadQualityTexts readQualityTexts(const SummaryForEachPatient& record, const ReadQualityFigures& side) {
  // The flag covers both sides, so zero counts in a record without figures are not shown as
  // measured ones.
  if (!record.hasQualityFigures) return {};
  const auto q30 = side.q30Fraction();
  const auto length = side.meanLength();
  return {q30 ? formatFixed(100.0 * *q30, 1) : std::string(), length ? formatFixed(*length, 1) : std::string()};
}

std::optional<std::int64_t> qualityFailedPairs(const SummaryForEachPatient& record, const Mutation& entry) {
  return record.hasQualityFigures ? std::optional(entry.qualityFailedPairs) : std::nullopt;
}

std::int64_t domainDepth(const MutDomain& domain) {
  return domain.totalNumberOfNormalReads + domain.totalNumberOfMutantReads;
}

SampleIdentity sheetIdentity(const SummaryForEachPatient& record) { return record.sample.value_or(SampleIdentity{}); }

std::string mappedPercent(const SummaryForEachPatient& record) {
  return percentOf(record.readsMapped, record.totalNumberOfReads);
}

std::string unassignedPercent(const SummaryForEachPatient& record) {
  return percentOf(record.readsFailedToBeMapped, record.totalNumberOfReads);
}

}  // namespace tavlo
