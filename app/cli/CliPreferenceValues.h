#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calling/PreferenceTable.h"
#include "platform/PreferenceValue.h"

namespace tavlo::cli {

// The table entry of `key`; null, with the refusal naming the known keys in `problem`, when
// the system reads no such key, so that a typo cannot pass silently.
const preference::Entry* knownPreference(const std::string& key, std::string& problem);

// A preference value as the command line writes it: "true"/"false", a whole number, a real
// number in the C locale's notation, or the string itself.
std::string valueText(const platform::PreferenceValue& value);
// The defaults command's flag for the value's kind: -bool, -int, -float or -string.
std::string kindFlag(const platform::PreferenceValue& value);

// A whole number with an optional sign, nothing around it.
[[nodiscard]] bool parseInteger(const std::string& text, std::int64_t& value);
// A finite real number in the C locale's notation, whatever the user's locale says.
[[nodiscard]] bool parseReal(const std::string& text, double& value);

// Reads `text` as a value of the kind named `kind` (one of "bool", "int", "float", "string").
// False with a problem that begins with the kind ("int takes a whole number, not 'x'.").
[[nodiscard]] bool parseValueOfKind(std::string_view kind, const std::string& text, platform::PreferenceValue& value,
                                    std::string& problem);

// Whether `value`, written as `text`, is one the reader of `entry` uses as it stands; false with
// a problem such as "nD1Threshold takes a whole number from 1 to 2147483647, not '0'.".
[[nodiscard]] bool checkValueOfKey(const preference::Entry& entry, const std::string& text,
                                   const platform::PreferenceValue& value, std::string& problem);

// One run-scoped setting "KEY=VALUE". VALUE is "KIND:TEXT" with a KIND of parseValueOfKind,
// or TEXT alone, stored as the kind of the key's default: a boolean key takes true or false.
// A key read as an integer takes only what checkValueOfKey accepts, of any kind. False with a
// problem for an unknown key, an unknown kind or a value of the wrong form.
[[nodiscard]] bool parseRunSetting(const std::string& setting, std::string& key, platform::PreferenceValue& value,
                                   std::string& problem);

}  // namespace tavlo::cli
