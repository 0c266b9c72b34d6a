#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// The root object of a result document: the finished patient records under
// "summaryForEachPatientMutAr" and the selected row under "selectedPatientRowNo". Either key may
// be absent (a run that has saved or opened nothing holds the empty dictionary).
struct MainMutDictionary {
  std::optional<std::vector<SummaryForEachPatientPtr>> summaryForEachPatientMutAr;
  std::optional<std::int64_t> selectedPatientRowNo;
};

}  // namespace tavlo
