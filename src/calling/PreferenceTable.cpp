#include "calling/PreferenceTable.h"

#include <string>
#include <utility>

namespace tavlo {

void writeApplicationStartDefaults(platform::PreferencesStore& store) {
  const std::pair<std::string_view, platform::PreferenceValue> defaults[] = {
      {preference::kLeaveIntermediateFiles, false},
      {preference::kCalculateFalsePositiveRate, false},
      {preference::kND1Threshold, std::string("500")},
      {preference::kND2Threshold, std::string("10")},
      {preference::kWindowSizeMidi, false},
  };
  for (const auto& [key, value] : defaults) store.setValueIfAbsent(key, value);
}

void writeWindowLoadDefaults(platform::PreferencesStore& store) {
  store.setValueIfAbsent(preference::kCopyNumberOfInternalControl, std::string("100000"));
}

}  // namespace tavlo
