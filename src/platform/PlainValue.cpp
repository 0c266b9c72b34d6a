/*
 * Looks a key up by scanning the entries in order, so the first of duplicate keys wins.
 */
#include "platform/PlainValue.h"

namespace tavlo::platform {

const PlainValue* PlainValue::find(std::string_view key) const {
  const Dictionary* entries = dictionary();
  if (!entries) return nullptr;
  for (const auto& [name, value] : *entries)
    if (name == key) return &value;
  return nullptr;
}

}  // namespace tavlo::platform
