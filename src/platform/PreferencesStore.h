#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavlo::platform {

// A stored preference: boolean, integer, real or string.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;

// The per-user preferences: an XML property list read at every use and written atomically
// under a lock, shared safely by threads and by the desktop application and tavlo-cli.
class PreferencesStore {
 public:
  explicit PreferencesStore(std::filesystem::path file);

  // The store at $XDG_CONFIG_HOME/tavlo/preferences.plist (~/.config/tavlo/ when unset),
  // resolved anew at every call.
  static PreferencesStore standardUserDefaults();

  // Nothing when the key is absent or holds a kind other than the four above.
  std::optional<PreferenceValue> valueForKey(std::string_view key) const;
  // A write that fails leaves the file as it was and says why on standard error.
  void setValue(std::string_view key, const PreferenceValue& value);
  // Stores the value only when nothing of any kind is stored under the key, checked and
  // written under one lock; true when it stored it.
  bool setValueIfAbsent(std::string_view key, const PreferenceValue& value);
  void removeValueForKey(std::string_view key);
  std::map<std::string, PreferenceValue, std::less<>> allValues() const;

  const std::filesystem::path& path() const { return m_file; }

 private:
  std::filesystem::path m_file;
};

// The readers' conversions, applied to a value as read from the store.
std::int64_t integerValue(const std::optional<PreferenceValue>& value);  // "250" → 250, "abc" → 0
bool boolValue(const std::optional<PreferenceValue>& value);              // a number: non-zero
bool isBooleanTrue(const std::optional<PreferenceValue>& value);          // only the boolean true

}  // namespace tavlo::platform
