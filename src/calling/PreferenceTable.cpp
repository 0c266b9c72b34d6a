/*
 * Reads preferences through the table's entries and stores their defaults. An integer entry goes
 * from the stored value through wholeNumberOf and isUsableValue to one of four outcomes in
 * readInteger, one of which writes to the store. The two default writers share one loop over the
 * table and differ only in the moment they select.
 */
#include "calling/PreferenceTable.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/NumberFormat.h"

namespace tavlo {
namespace preference {

// A string entry's default stays text even when it is read as an integer: "500" is stored as a
// string.
platform::PreferenceValue defaultValueOf(const Entry& entry) {
  if (entry.kind == Kind::boolean) return entry.defaultValue == "true";
  return std::string(entry.defaultValue);
}

namespace {

std::optional<std::int64_t> wholeNumberOfText(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes a minus only
  std::int64_t number = 0;
  // The end must be the end of the text: "100,000" stops at the comma and gives nothing, and so
  // does a lone "+", which leaves no digits.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<std::int64_t> wholeNumberOfReal(double real) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // The upper bound is exclusive because 2^63 itself does not fit, while -2^63 does. The test has
  // to come before the cast, which is undefined for a value out of range.
  if (!std::isfinite(real) || std::trunc(real) != real || real >= kLimit || real < -kLimit) return std::nullopt;
  return static_cast<std::int64_t>(real);
}

}  // namespace

std::optional<std::int64_t> wholeNumberOf(const platform::PreferenceValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const double* real = std::get_if<double>(&value)) return wholeNumberOfReal(*real);
  if (const auto* text = std::get_if<std::string>(&value)) return wholeNumberOfText(*text);
  return std::nullopt;
}

bool isUsableValue(const Entry& entry, const platform::PreferenceValue& value) {
  if (entry.conversion != Conversion::integer) return true;
  const std::optional<std::int64_t> number = wholeNumberOf(value);
  return number && *number >= kLeastWholeNumber && *number <= kMostWholeNumber;
}

std::string usableWholeNumbers() {
  return "a whole number from " + formatLong(kLeastWholeNumber) + " to " + formatLong(kMostWholeNumber);
}

// With nD1Threshold, a stored "0" is replaced by 100 in the store, while "abc" or 3000000000 gives
// 500 and stays stored. An entry without a repair value, such as copyNumberOfInternalControl,
// falls back to its default for "0" too. `found` keeps the value from before a repair.
IntegerReading readInteger(platform::Preferences& store, const Entry& entry) {
  assert(entry.conversion == Conversion::integer);
  IntegerReading reading;
  reading.found = store.valueForKey(entry.key);
  // Dereferenced unchecked, so an integer entry's default text must itself read as a whole number.
  const std::int64_t byDefault = *wholeNumberOf(defaultValueOf(entry));
  if (!reading.found) {
    reading.value = byDefault;
  } else if (isUsableValue(entry, *reading.found)) {
    reading.value = *wholeNumberOf(*reading.found);
  } else if (const auto number = wholeNumberOf(*reading.found); entry.repairValue && number && *number < kLeastWholeNumber) {
    store.setValue(entry.key, *entry.repairValue);
    reading.value = *entry.repairValue;
    reading.taken = IntegerReading::Taken::repaired;
  } else {
    reading.value = byDefault;
    reading.taken = IntegerReading::Taken::defaulted;
  }
  return reading;
}

bool readBoolean(const platform::Preferences& store, const Entry& entry) {
  assert(entry.conversion == Conversion::boolean || entry.conversion == Conversion::booleanTrue);
  const auto value = store.valueForKey(entry.key);
  return entry.conversion == Conversion::booleanTrue ? platform::isBooleanTrue(value) : platform::boolValue(value);
}

}  // namespace preference

namespace {

// Stops at the first failure; defaults stored before it stay stored. An entry marked `never` is
// passed over, since the callers ask only for the other two moments.
bool writeDefaults(platform::Preferences& store, preference::DefaultWritten when, std::string& message) {
  for (const preference::Entry* entry : preference::kEntries) {
    if (entry->written == when && !store.setValueIfAbsent(entry->key, preference::defaultValueOf(*entry), message))
      return false;
  }
  return true;
}

}  // namespace

bool writeApplicationStartDefaults(platform::Preferences& store, std::string& message) {
  return writeDefaults(store, preference::DefaultWritten::atApplicationStart, message);
}

bool writeWindowLoadDefaults(platform::Preferences& store, std::string& message) {
  return writeDefaults(store, preference::DefaultWritten::atWindowLoad, message);
}

}  // namespace tavlo
