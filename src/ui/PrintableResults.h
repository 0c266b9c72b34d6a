#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// The results of the selected patients as a page to print (a simple HTML text for a rich-text
// printer): for each, in list order, its name and number, its files and totals, and its four
// result tables with the window's colours.
std::string printableResultsHtml(const std::vector<SummaryForEachPatientPtr>& patients,
                                 const std::set<std::size_t>& selectedRows);

}  // namespace tavlo
