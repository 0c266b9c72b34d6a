#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tavlo::platform {

// A stored preference: boolean, integer, real or string.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;

// The readers' conversions, applied to a value as read from a store.
std::int64_t integerValue(const std::optional<PreferenceValue>& value);  // "250" → 250, "abc" → 0
bool boolValue(const std::optional<PreferenceValue>& value);             // a number: non-zero
bool isBooleanTrue(const std::optional<PreferenceValue>& value);         // only the boolean true

}  // namespace tavlo::platform
