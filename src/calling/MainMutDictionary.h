#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "platform/PlainValue.h"

namespace tavlo {

// The root object of a result document: the finished patient records under
// "summaryForEachPatientMutAr" and the selected row under "selectedPatientRowNo". Either key may
// be absent (a run that has saved or opened nothing holds the empty dictionary). "provenance",
// when present, records how the results were made (program, catalogue, preferences, patients);
// readers that look up the first two keys only pass it over.
struct MainMutDictionary {
  std::optional<std::vector<SummaryForEachPatientPtr>> summaryForEachPatientMutAr;
  std::optional<std::int64_t> selectedPatientRowNo;
  std::optional<platform::PlainValue> provenance;
};

}  // namespace tavlo
