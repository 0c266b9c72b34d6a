#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/PreferenceValue.h"
#include "platform/Preferences.h"

namespace tavlo::platform {

// The per-user preferences: an XML property list read at every use (unless the file is still
// the one read last) and written atomically under a lock, shared safely by threads and by the
// desktop application and tavlo-cli.
class PreferencesStore final : public Preferences {
 public:
  explicit PreferencesStore(std::filesystem::path file);

  // The store at $XDG_CONFIG_HOME/tavlo/preferences.plist (~/.config/tavlo/ when unset),
  // resolved anew at every call.
  static PreferencesStore standardUserDefaults();

  // Nothing when the key is absent or holds a kind other than the four above, or when the
  // file cannot be read (said once on standard error).
  std::optional<PreferenceValue> valueForKey(std::string_view key) const override;
  // False with "The preferences file PATH cannot be read: REASON." when the file is there but
  // cannot be read; no file at all is an empty store.
  [[nodiscard]] bool canBeRead(std::string& message) const override;
  // A write that fails leaves the file as it was, says why on standard error (once for each
  // reason) and answers false.
  bool setValue(std::string_view key, const PreferenceValue& value) override;
  // Checked and written under one lock. A failure says "The preferences file PATH cannot be
  // written: REASON." (or cannot be read).
  [[nodiscard]] bool setValueIfAbsent(std::string_view key, const PreferenceValue& value,
                                      std::string& message) override;
  // As setValue when the removal could not be stored; removing an absent key changes nothing.
  bool removeValueForKey(std::string_view key);
  // None while the file cannot be read (said once on standard error).
  std::map<std::string, PreferenceValue, std::less<>> allValues() const;

  const std::filesystem::path& path() const { return m_file; }

 private:
  std::filesystem::path m_file;
};

}  // namespace tavlo::platform
