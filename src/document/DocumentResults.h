#pragma once

#include <cstdint>
#include <vector>

#include "calling/MainMutDictionary.h"
#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// What a document's window shows and its result document saves: the finished patient records,
// the selected one, the record in progress and the root of the result document saved or
// opened last. Main thread only.
struct DocumentResults {
  std::vector<SummaryForEachPatientPtr> summaryForEachPatientMutAr;
  std::int64_t selectedPatientRowNo = -1;
  SummaryForEachPatientPtr summaryForEachPatient = std::make_shared<SummaryForEachPatient>();
  MainMutDictionary mainMutDictionary;
};

}  // namespace tavlo
