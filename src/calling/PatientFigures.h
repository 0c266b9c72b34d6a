#pragma once

#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "platform/PlainValue.h"

namespace tavlo {

// A record's figures beyond its archived fields, as a result document keeps them under
// "patientFigures" (one dictionary per record, in the order of the patient list): the scan's
// quality figures ("read1", "read2": "reads", "bases", "q30Bases"; "qualityFailedPairs": one
// integer per entry in flat catalogue order) and its sample-sheet row ("sample": "id", "name",
// "project"). A record without figures has an empty dictionary.
platform::PlainValue patientFiguresValue(const SummaryForEachPatient& record);

// Gives `record` the figures of `value`. Quality figures that do not fit its catalogue (another
// number of entries, a negative or missing count) are left unknown rather than taken in part.
void takePatientFigures(const platform::PlainValue& value, SummaryForEachPatient& record);

// True when any record has figures worth keeping.
bool anyPatientFigures(const std::vector<SummaryForEachPatientPtr>& records);

}  // namespace tavlo
