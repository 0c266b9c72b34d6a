#pragma once

#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo::test {

// Expects `actual` to hold the same records as `expected`, field by field, with the same sharing:
// two places refer to one object in `actual` exactly where they do in `expected`. The C-string
// forms of every entry's sequences are compared with its texts as well.
void expectSameRecords(const std::vector<SummaryForEachPatientPtr>& expected,
                       const std::vector<SummaryForEachPatientPtr>& actual);
// The same, field by field, for one record, without comparing how objects are shared.
void expectSameRecordFields(const SummaryForEachPatient& expected, const SummaryForEachPatient& actual);
void expectSameDomains(const MutDomainList& expected, const MutDomainList& actual);

// Whether the two object graphs have any record, domain, entry or row in common.
bool shareAnyObject(const std::vector<SummaryForEachPatientPtr>& a, const std::vector<SummaryForEachPatientPtr>& b);

}  // namespace tavlo::test
