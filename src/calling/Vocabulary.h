#pragma once

#include <string_view>

#include "catalogue/Strands.h"  // the strands texts belong to the vocabulary too

// The fixed texts of calls, report rows and domain types. They steer the display and the
// exports and are compared exactly and case-sensitively, so they stand here once.
namespace tavlo::vocabulary {

// Domain types and special names of the catalogue.
inline constexpr std::string_view kTypeGermline = "Germline";
inline constexpr std::string_view kTypeSomaticDNA = "SomaticDNA";
inline constexpr std::string_view kTypeGermlineMRNA = "germline_mRNA";
inline constexpr std::string_view kTypeFusionRNA = "fusion_RNA";
inline constexpr std::string_view kGenotypedDomainName = "BIM";
inline constexpr std::string_view kRnaQualityMarkerName = "OAZ1";
inline constexpr std::string_view kInternalControlNamePart = "control";

// Entry calls.
inline constexpr std::string_view kWildTypeHomozygous = "wt/wt";
inline constexpr std::string_view kHeterozygous = "wt/mut";
inline constexpr std::string_view kMutantHomozygous = "mut/mut";
inline constexpr std::string_view kNotDetermined = "Not Determined";
inline constexpr std::string_view kTooFewInformativeReads = "ND *1";
inline constexpr std::string_view kPositive = "Positive";
inline constexpr std::string_view kNegative = "Negative";
inline constexpr std::string_view kDetected = "Detected";
inline constexpr std::string_view kNotDetectedCall = "NotDetected";

// Report-row diagnoses and comments.
inline constexpr std::string_view kRnaNotDegraded = "RNA not degraded";
inline constexpr std::string_view kRnaDegraded = "RNA degraded";
inline constexpr std::string_view kControlNotWorking = "Control Not Working";
inline constexpr std::string_view kNotDetectedDiagnosis = "Not Detected";
inline constexpr std::string_view kCopiesComment = "copies";
inline constexpr std::string_view kZeroReads = "0";  // numberOfReads of a transcript not seen
// The detection-limit comment "<%ld copies" of an internal control, around its number.
inline constexpr std::string_view kDetectionLimitPrefix = "<";
inline constexpr std::string_view kDetectionLimitSuffix = " copies";

}  // namespace tavlo::vocabulary
