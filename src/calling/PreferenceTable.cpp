/*
 * Stores the defaults of the preference table and reads single entries back as typed values,
 * asking the store on each call so that a changed setting counts from the next read.
 */
#include "calling/PreferenceTable.h"

#include <cassert>
#include <string>

namespace tavlo {
namespace preference {

platform::PreferenceValue defaultValueOf(const Entry& entry) {
  if (entry.kind == Kind::boolean) return entry.defaultValue == "true";
  return std::string(entry.defaultValue);
}

std::int64_t readInteger(platform::Preferences& store, const Entry& entry) {
  assert(entry.conversion == Conversion::integer);
  const std::int64_t value = platform::integerValue(store.valueForKey(entry.key));
  // Text without a leading number reads as 0 and is repaired too: "abc" under nD1Threshold becomes
  // the number 100, not its default 500. Without a repair value, 0 or less is returned as it is.
  if (!entry.repairValue || value >= 1) return value;
  store.setValue(entry.key, *entry.repairValue);
  return *entry.repairValue;
}

bool readBoolean(const platform::Preferences& store, const Entry& entry) {
  assert(entry.conversion == Conversion::boolean || entry.conversion == Conversion::booleanTrue);
  const auto value = store.valueForKey(entry.key);
  return entry.conversion == Conversion::booleanTrue ? platform::isBooleanTrue(value) : platform::boolValue(value);
}

}  // namespace preference

namespace {

void writeDefaults(platform::Preferences& store, preference::DefaultWritten when) {
  for (const preference::Entry* entry : preference::kEntries) {
    // Entries marked never match neither caller, so their default text goes unused.
    if (entry->written == when) store.setValueIfAbsent(entry->key, preference::defaultValueOf(*entry));
  }
}

}  // namespace

void writeApplicationStartDefaults(platform::Preferences& store) {
  writeDefaults(store, preference::DefaultWritten::atApplicationStart);
}

void writeWindowLoadDefaults(platform::Preferences& store) {
  writeDefaults(store, preference::DefaultWritten::atWindowLoad);
}

}  // namespace tavlo
