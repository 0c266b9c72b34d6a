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
  std::string falsePositiveRate;       // "0.0000000001" when it was calculated
  // Normal plus this entry's reads: what a somatic DNA mutant entry is called on.
  std::optional<std::int64_t> informativeReads;
};

// Entry `index` of `domain`.
EntryFigures entryFigures(const MutDomain& domain, std::size_t index);

// The sample name of a record: its read-1 file name up to the last "_S<digits>_" (the whole name
// when it has none), "Delta" for Delta_S1_L001_R1_001.fastq.gz.
std::string sampleName(const SummaryForEachPatient& record);

// The read pairs that fitted an entry (mapped) or none (unassigned), in percent of all scanned,
// with one decimal; "0.0" when nothing was scanned.
std::string mappedPercent(const SummaryForEachPatient& record);
std::string unassignedPercent(const SummaryForEachPatient& record);

}  // namespace tavlo
