#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PreferenceValue.h"
#include "platform/Preferences.h"

namespace tavlo::preference {

// The kind of value a key's default is stored as.
enum class Kind { boolean, string };
// When the default is stored (only where the store holds nothing under the key).
enum class DefaultWritten { never, atApplicationStart, atWindowLoad };
// How the reader turns what is stored into what it uses.
enum class Conversion {
  none,         // stored and editable, read by nothing
  integer,      // a number's integer value, a string's leading decimal integer, else 0
  boolean,      // a boolean or number: non-zero; nothing: false
  booleanTrue,  // true only for the boolean true itself
};

// One preference: everything the system knows about its key stands here and nowhere else.
struct Entry {
  std::string_view key;
  Kind kind;
  std::string_view defaultValue;  // a boolean's default is "false" or "true"
  DefaultWritten written;
  Conversion conversion;
  // Stored as a number, and used, when the value reads below 1.
  std::optional<std::int64_t> repairValue = std::nullopt;
};

// One entry a line, read as a table.
// clang-format off
// Whether a patient's two working copies stay after its run, whether it succeeded or failed,
// and the command-line tool keeps a run's own working folder (its --work-dir) when it ends.
inline constexpr Entry kLeaveIntermediateFiles{
    "leaveIntermediateFiles", Kind::boolean, "false", DefaultWritten::atApplicationStart, Conversion::boolean};
// Whether a positive somatic DNA call carries its false-positive rate.
inline constexpr Entry kCalculateFalsePositiveRate{
    "calculateFalsePositiveRate", Kind::boolean, "false", DefaultWritten::atApplicationStart, Conversion::boolean};
// The least informative reads (normal plus mutant) a somatic DNA entry needs to be called.
inline constexpr Entry kND1Threshold{
    "nD1Threshold", Kind::string, "500", DefaultWritten::atApplicationStart, Conversion::integer, 100};
// Read and repaired with the ND1 threshold, used by no call.
inline constexpr Entry kND2Threshold{
    "nD2Threshold", Kind::string, "10", DefaultWritten::atApplicationStart, Conversion::integer, 10};
// The smaller window layout.
inline constexpr Entry kWindowSizeMidi{
    "windowSizeMidi", Kind::boolean, "false", DefaultWritten::atApplicationStart, Conversion::boolean};
// The copy number assumed for the internal control: the scale of an RNA detection limit.
inline constexpr Entry kCopyNumberOfInternalControl{
    "copyNumberOfInternalControl", Kind::string, "100000", DefaultWritten::atWindowLoad, Conversion::integer};
// Only the boolean true keeps the unassigned-reads file after a run; no default is ever written.
inline constexpr Entry kLeaveFileForFailedToBeAssignedReads{
    "leaveFileForFailedToBeAssignedReads", Kind::boolean, "", DefaultWritten::never, Conversion::booleanTrue};

// Every key, in the order their defaults are written.
inline constexpr std::array<const Entry*, 7> kEntries = {
    &kLeaveIntermediateFiles, &kCalculateFalsePositiveRate, &kND1Threshold, &kND2Threshold, &kWindowSizeMidi,
    &kCopyNumberOfInternalControl, &kLeaveFileForFailedToBeAssignedReads};
// clang-format on

// The whole numbers a key read as an integer takes: below 1 a threshold calls nothing and a copy
// number gives "<0 copies"; above, the preferences window's fields cannot show the value.
inline constexpr std::int64_t kLeastWholeNumber = 1;
inline constexpr std::int64_t kMostWholeNumber = std::numeric_limits<int>::max();

// The entry's default as it is stored.
platform::PreferenceValue defaultValueOf(const Entry& entry);

// What a stored value is as a whole number: an integer, a real without a fraction, or a text of
// digits after optional white space and a sign, with nothing after them. Nothing for any other
// value ("100,000", "2.5", "abc", a boolean) and beyond 64 bits.
std::optional<std::int64_t> wholeNumberOf(const platform::PreferenceValue& value);
// Whether the entry's reader uses `value` as it stands: for a key read as an integer, a whole
// number from kLeastWholeNumber to kMostWholeNumber; for the other keys, any value.
bool isUsableValue(const Entry& entry, const platform::PreferenceValue& value);
// What a key read as an integer takes: "a whole number from 1 to 2147483647".
std::string usableWholeNumbers();

// How the reader of an integer entry took what the store holds under its key.
struct IntegerReading {
  enum class Taken {
    asStored,  // a usable value, or nothing stored (the default is then used)
    repaired,  // a whole number below the least: the repair value is used and stored instead
    defaulted, // any other unusable value: the default is used, the store is left as it is
  };
  std::int64_t value = 0;  // what the reader uses
  Taken taken = Taken::asStored;
  std::optional<platform::PreferenceValue> found;  // what the store holds under the key
};

// The value of an integer entry, asked of the store now.
IntegerReading readInteger(platform::Preferences& store, const Entry& entry);
// The value of a boolean entry, asked of the store now, through the entry's conversion.
bool readBoolean(const platform::Preferences& store, const Entry& entry);

}  // namespace tavlo::preference

namespace tavlo {

// At application start: stores the defaults of the start-up keys, in table order, wherever the
// store holds nothing under the key. False, with the store's message, at the first default
// that could not be stored.
[[nodiscard]] bool writeApplicationStartDefaults(platform::Preferences& store, std::string& message);
// Each time a document window has loaded: the defaults written then, where absent.
[[nodiscard]] bool writeWindowLoadDefaults(platform::Preferences& store, std::string& message);

}  // namespace tavlo
