#pragma once

#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// The one-line-per-patient summary of every patient: file, positive findings with their
// mutant cell percentages or read numbers, "ND *1" areas, OAZ-1 reads and BIM type. A patient
// without a germline RNA or germline DNA row gets an empty cell there.
std::string makeSummaryTable(const std::vector<SummaryForEachPatientPtr>& patients);

}  // namespace tavlo
