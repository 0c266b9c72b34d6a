#pragma once

#include <string_view>

#include "platform/PreferencesStore.h"

namespace tavlo {

// The keys of the user preferences, each with what it steers.
namespace preference {
inline constexpr std::string_view kLeaveIntermediateFiles = "leaveIntermediateFiles";          // kept, read by nothing
inline constexpr std::string_view kCalculateFalsePositiveRate = "calculateFalsePositiveRate";  // comment of a positive
inline constexpr std::string_view kND1Threshold = "nD1Threshold";      // least informative reads for a somatic call
inline constexpr std::string_view kND2Threshold = "nD2Threshold";      // repaired when below 1, used by no call
inline constexpr std::string_view kWindowSizeMidi = "windowSizeMidi";  // the smaller window layout
inline constexpr std::string_view kCopyNumberOfInternalControl = "copyNumberOfInternalControl";  // detection limit
// Only the boolean true keeps the unassigned-reads file; no default is ever written for it.
inline constexpr std::string_view kLeaveFileForFailedToBeAssignedReads = "leaveFileForFailedToBeAssignedReads";
}  // namespace preference

// At application start: stores the defaults of the five start-up keys, in order, wherever the
// store holds nothing under the key (false booleans, "500" and "10" as strings).
void writeApplicationStartDefaults(platform::PreferencesStore& store);
// Each time a document window has loaded: "copyNumberOfInternalControl" = "100000" where absent.
void writeWindowLoadDefaults(platform::PreferencesStore& store);

}  // namespace tavlo
