#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Preferences.h"

namespace tavlo::platform {

// Values of one run held in front of another store: a key held here is read and written here,
// every other key goes to the store behind, which outlives this one. Safe from several threads.
class OverlayPreferences final : public Preferences {
 public:
  explicit OverlayPreferences(Preferences& behind) : m_behind(&behind) {}

  // From now on `key` is read and written here, starting from `value`.
  void hold(std::string_view key, PreferenceValue value);

  std::optional<PreferenceValue> valueForKey(std::string_view key) const override;
  bool setValue(std::string_view key, const PreferenceValue& value) override;
  // The store behind answers; the values held here can always be read.
  [[nodiscard]] bool canBeRead(std::string& message) const override;
  // A held key counts as present: nothing is stored then.
  [[nodiscard]] bool setValueIfAbsent(std::string_view key, const PreferenceValue& value,
                                      std::string& message) override;

  // Where valueForKey(key) answers from at this moment.
  PreferenceSource sourceOfKey(std::string_view key) const override;

 private:
  Preferences* m_behind;
  mutable std::mutex m_mutex;
  std::map<std::string, PreferenceValue, std::less<>> m_held;
};

}  // namespace tavlo::platform
