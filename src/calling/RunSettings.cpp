#include "calling/RunSettings.h"

#include "calling/PreferenceTable.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

// "The preference nD1Threshold holds '100,000', not a whole number from 1 to 2147483647; this
// analysis uses 500, its default."
std::string unusableValueWarning(const preference::Entry& entry, const preference::IntegerReading& reading) {
  RunProvenance::PreferenceReading found;
  describeStoredValue(*reading.found, found);
  std::string warning = "The preference " + std::string(entry.key) + " holds '" + found.value + "', not " +
                        preference::usableWholeNumbers() + "; this analysis uses " + formatLong(reading.value);
  if (reading.taken == preference::IntegerReading::Taken::repaired) return warning + ", now stored in its place.";
  return warning + ", its default.";
}

// Reads one integer entry for `settings`, noting there what was unusable.
std::int64_t readIntegerSetting(platform::Preferences& store, const preference::Entry& entry, RunSettings& settings,
                                std::set<std::string, std::less<>>& usedDefaults) {
  const preference::IntegerReading reading = preference::readInteger(store, entry);
  if (reading.taken == preference::IntegerReading::Taken::asStored) return reading.value;
  settings.warnings.push_back(unusableValueWarning(entry, reading));
  if (reading.taken == preference::IntegerReading::Taken::defaulted) usedDefaults.emplace(entry.key);
  return reading.value;
}

}  // namespace

bool readRunSettings(platform::Preferences& store, const std::set<std::string, std::less<>>& defaultedAtStart,
                     RunSettings& settings, std::string& message) {
  if (!store.canBeRead(message)) return false;
  settings = RunSettings{};
  std::set<std::string, std::less<>> usedDefaults;
  settings.calls.nD1Threshold = readIntegerSetting(store, preference::kND1Threshold, settings, usedDefaults);
  readIntegerSetting(store, preference::kND2Threshold, settings, usedDefaults);  // checked, used by no call
  settings.calls.calculateFalsePositiveRate = preference::readBoolean(store, preference::kCalculateFalsePositiveRate);
  settings.calls.copyNumberOfInternalControl =
      readIntegerSetting(store, preference::kCopyNumberOfInternalControl, settings, usedDefaults);
  settings.leaveIntermediateFiles = preference::readBoolean(store, preference::kLeaveIntermediateFiles);
  settings.leaveFileForFailedToBeAssignedReads =
      preference::readBoolean(store, preference::kLeaveFileForFailedToBeAssignedReads);
  // After the repairs, so that the record says what the calls use.
  settings.readings = readPreferencesForProvenance(store, defaultedAtStart, usedDefaults);
  // A store that became unreadable meanwhile answered nothing: its values are not known.
  return store.canBeRead(message);
}

}  // namespace tavlo
