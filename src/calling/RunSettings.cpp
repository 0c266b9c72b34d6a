#include "calling/RunSettings.h"

#include "calling/PreferenceTable.h"

namespace tavlo {

RunSettings readRunSettings(platform::Preferences& store, const std::set<std::string, std::less<>>& defaultedAtStart) {
  RunSettings settings;
  settings.calls.nD1Threshold = preference::readInteger(store, preference::kND1Threshold);
  preference::readInteger(store, preference::kND2Threshold);  // repaired, used by no call
  settings.calls.calculateFalsePositiveRate = preference::readBoolean(store, preference::kCalculateFalsePositiveRate);
  settings.calls.copyNumberOfInternalControl = preference::readInteger(store, preference::kCopyNumberOfInternalControl);
  settings.leaveIntermediateFiles = preference::readBoolean(store, preference::kLeaveIntermediateFiles);
  settings.leaveFileForFailedToBeAssignedReads =
      preference::readBoolean(store, preference::kLeaveFileForFailedToBeAssignedReads);
  // After the repairs, so that the record says what the calls use.
  settings.readings = readPreferencesForProvenance(store, defaultedAtStart);
  return settings;
}

}  // namespace tavlo
