#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "catalogue/MutDomain.h"

namespace tavlo {

// The identifier of the detail table's column that shows the pairs of an entry that failed the
// quality rule.
inline constexpr std::string_view kQualityFailedColumn = "qualityFailedPairs";

// An entry's bar in the chart of a domain's counts: its name, its count, and its length in
// parts of the longest bar (0 for every bar when no entry has a read).
struct CountBar {
  std::string name;
  std::int64_t count = 0;
  double fraction = 0.0;
};

std::vector<CountBar> countBars(const MutDomain& domain);

// The pairs of `entry` that failed the quality rule, or "unknown" for a record without quality
// figures.
std::string qualityFailedText(const SummaryForEachPatient& record, const Mutation& entry);

// The lines under the detail table: the domain's depth (normal plus mutant reads) and the
// patient's read quality, or that the quality is unknown.
std::string detailFiguresText(const SummaryForEachPatient& record, const MutDomain& domain);

}  // namespace tavlo
