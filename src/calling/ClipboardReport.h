#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// The tab-separated report of the selected patients (row indices into `patients`, taken in
// ascending order; indices outside the list are passed over): a block per patient with its
// files, totals and entry counts; the count matrix (header from record 0); and the five report
// sections. A selected patient without rows of a section writes its number and a line end.
// Answers "" when `patients` is empty, since there is no record 0 to head the matrix.
std::string makeClipboardReport(const std::vector<SummaryForEachPatientPtr>& patients,
                                const std::set<std::size_t>& selectedRows);

}  // namespace tavlo
