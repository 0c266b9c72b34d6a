#pragma once

#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo::demo {

// `patients` records of a panel of `entries` entries, ten to a domain, every other domain
// somatic DNA and the rest germline, each record with its own copy of the panel, random counts
// and calls, and a germline DNA report row per domain, as an analysis leaves them.
std::vector<SummaryForEachPatientPtr> analysedRecords(int entries, int patients);

}  // namespace tavlo::demo
