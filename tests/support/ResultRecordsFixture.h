#pragma once

#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo::test {

// Two analysed patients as the document holds them after a directory run, made up but complete:
// every field of every record, domain, entry and row is set to a value other than its initial
// one (texts with non-ASCII letters, counts beyond 32 bits, fractional rates), one entry is shared
// by two domains of the first record, and every row refers to a domain of its record, one domain
// to two rows.
std::vector<SummaryForEachPatientPtr> makeAnalysedRecords();

// A small catalogue of two domains whose entries are all distinct, with every field set.
MutDomainList makeCatalogue();

}  // namespace tavlo::test
