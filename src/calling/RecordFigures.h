#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// The figures of one catalogue entry of a patient, as the machine-readable outputs give them:
// numbers as C-locale decimal texts, empty when the entry has none.
struct EntryFigures {
  std::int64_t readCount = 0;
  std::string call;                    // empty when the entry was not called
  std::string mutantCellRatioPercent;  // "18.2" for a ratio shown as "18.2%"
  // Its significant digits ("1.0000000000000001e-10"), when the run calculated it: the report's
  // ten decimals would write a small rate as 0.0000000000.
  std::string falsePositiveRate;
  // Normal plus this entry's reads: what a somatic DNA mutant entry is called on.
  std::optional<std::int64_t> informativeReads;
};

// Entry `index` of `domain`.
EntryFigures entryFigures(const MutDomain& domain, std::size_t index);

// The figures of the entry a somatic DNA report row names; none for a row that names its domain.
std::optional<EntryFigures> rowEntryFigures(const ReportSomaticDNA& row);

// The sample name of a read-1 file name: the name up to the last "_S<digits>_" (the whole name
// when it has none), "Delta" for Delta_S1_L001_R1_001.fastq.gz.
std::string sampleName(const std::string& read1Name);
// The sample name of a record's read-1 file.
std::string sampleName(const SummaryForEachPatient& record);

// The read pairs that fitted an entry (mapped) or none (unassigned), in percent of all scanned,
// with one decimal; "0.0" when nothing was scanned.
std::string mappedPercent(const SummaryForEachPatient& record);
std::string unassignedPercent(const SummaryForEachPatient& record);

// One side's quality figures as the outputs give them, with one decimal: Q30 bases in percent of
// all bases ("93.4") and the mean read length ("150.0"); empty where the record has no figures
// or no base was read.
struct ReadQualityTexts {
  std::string q30Percent;
  std::string meanLength;
};
ReadQualityTexts readQualityTexts(const SummaryForEachPatient& record, const ReadQualityFigures& side);

// The pairs that carried the entry's core under the quality threshold; none when the record was
// saved without its quality figures.
std::optional<std::int64_t> qualityFailedPairs(const SummaryForEachPatient& record, const Mutation& entry);

// A domain's depth: its normal and mutant reads together.
std::int64_t domainDepth(const MutDomain& domain);

// The sample's Sample_ID, Sample_Name and Sample_Project from the run's sample sheet; empty
// texts where the record has no sheet row.
SampleIdentity sheetIdentity(const SummaryForEachPatient& record);

}  // namespace tavlo
