#pragma once

#include <optional>
#include <string_view>

#include "platform/PreferenceValue.h"

namespace tavlo::platform {

// Where the value a reader gets for a key comes from.
enum class PreferenceSource {
  heldForRun,   // the run's own values (OverlayPreferences::hold)
  storeBehind,  // the store behind the overlay (the preferences file)
  notStored,    // neither holds one: the reader uses its own fallback
};

// Where the code below the front ends reads and writes preferences: it is handed one and asks
// it when it needs a value (an analysis job once, as it starts), so a change takes effect at
// the next asking. Safe to use from several threads.
class Preferences {
 public:
  virtual ~Preferences() = default;
  // Nothing when nothing usable is stored under the key, or when the store cannot be read.
  virtual std::optional<PreferenceValue> valueForKey(std::string_view key) const = 0;
  // False, with a message naming the store and the system's reason, when the store cannot be
  // read now: its answers then say nothing of what is stored.
  [[nodiscard]] virtual bool canBeRead(std::string& message) const = 0;
  // False when the value could not be stored.
  virtual bool setValue(std::string_view key, const PreferenceValue& value) = 0;
  // Stores the value only when nothing of any kind is stored under the key. False, with a
  // message naming the store and the system's reason, when the store could not be read or
  // written.
  [[nodiscard]] virtual bool setValueIfAbsent(std::string_view key, const PreferenceValue& value,
                                              std::string& message) = 0;
  // Where valueForKey(key) answers from at this moment; a store of its own holds no run's values.
  virtual PreferenceSource sourceOfKey(std::string_view key) const {
    return valueForKey(key) ? PreferenceSource::storeBehind : PreferenceSource::notStored;
  }
};

}  // namespace tavlo::platform
