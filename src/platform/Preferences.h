#pragma once

#include <optional>
#include <string_view>

#include "platform/PreferenceValue.h"

namespace tavlo::platform {

// Where the code below the front ends reads and writes preferences: it is handed one and asks
// it at every use, so a change takes effect at the next use. Safe to use from several threads.
class Preferences {
 public:
  virtual ~Preferences() = default;
  // Nothing when nothing usable is stored under the key.
  virtual std::optional<PreferenceValue> valueForKey(std::string_view key) const = 0;
  // False when the value could not be stored.
  virtual bool setValue(std::string_view key, const PreferenceValue& value) = 0;
  // Stores the value only when nothing of any kind is stored under the key; true when it did.
  virtual bool setValueIfAbsent(std::string_view key, const PreferenceValue& value) = 0;
};

}  // namespace tavlo::platform
