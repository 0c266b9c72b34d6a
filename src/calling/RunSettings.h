#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "calling/RunProvenance.h"
#include "platform/Preferences.h"

namespace tavlo {

// The preferences a call uses.
struct CallSettings {
  std::int64_t nD1Threshold = 500;             // least informative reads of a somatic DNA call
  bool calculateFalsePositiveRate = false;      // a positive somatic DNA call carries its rate
  std::int64_t copyNumberOfInternalControl = 100000;  // the scale of an RNA detection limit
};

// Every preference an analysis reads, taken once when a job starts: all its patients are called
// with the same values, and its provenance records exactly them.
struct RunSettings {
  CallSettings calls;
  bool leaveIntermediateFiles = false;
  bool leaveFileForFailedToBeAssignedReads = false;
  // Every key of the preference table as it was read, for the provenance.
  std::vector<RunProvenance::PreferenceReading> readings;
  // One sentence for each key whose stored value was unusable: what was found, what is used.
  std::vector<std::string> warnings;
};

// Reads the settings from `store` now. A whole number below 1 under a threshold is repaired in
// the store; any other unusable value gives the key's default and leaves the store as it is.
// A key in `defaultedAtStart` (nothing was stored under it before the program stored its
// default) is recorded as a "default" unless held for the run. False, with the store's message,
// when the store cannot be read: none of its values is known then.
[[nodiscard]] bool readRunSettings(platform::Preferences& store,
                                   const std::set<std::string, std::less<>>& defaultedAtStart, RunSettings& settings,
                                   std::string& message);

}  // namespace tavlo
