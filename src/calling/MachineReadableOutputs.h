#pragma once

#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "platform/PlainValue.h"

namespace tavlo {

// The version of the JSON output's layout, published with its JSON Schema (docs/tavlo-run.schema.json).
// Version 2 adds to version 1 the sample sheet's row and the quality figures; a consumer of
// version 1 asks for it and gets its layout byte for byte.
inline constexpr int kRunJsonSchemaVersion = 2;
inline constexpr int kOldestRunJsonSchemaVersion = 1;

// One JSON document of a run: the schema version, the provenance (null when none is known), and
// per patient its input files, totals, every entry's count, call and figures and its report
// rows; the failed patients of the provenance follow the analysed ones, with their files and
// messages.
std::string makeRunJson(const std::vector<SummaryForEachPatientPtr>& patients, const platform::PlainValue* provenance,
                        int schema = kRunJsonSchemaVersion);

// The long table: a header row, then per analysed patient one row per catalogue entry and one
// per report row (a domain's result), then one row per failed patient of the provenance with its
// messages; each column of one kind. Tabs and line ends inside a value are written as blanks.
std::string makeLongTable(const std::vector<SummaryForEachPatientPtr>& patients, const platform::PlainValue* provenance);

enum class MultiqcFormat { json, tsv };
// A MultiQC custom-content table: one row per patient with its read pairs, mapped and unassigned
// percentages, positive findings, BIM type and whether its RNA is degraded.
std::string makeMultiqcTable(const std::vector<SummaryForEachPatientPtr>& patients, MultiqcFormat format);

}  // namespace tavlo
