#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "calling/RunSettings.h"
#include "platform/PreferencesStore.h"
#include "support/TempDir.h"

namespace tavlo::test {

// Points XDG_CONFIG_HOME at a fresh folder for the object's life, so that what a test stores
// in the standard preferences is seen by the code under test and by no other test.
class ScopedPreferences {
 public:
  ScopedPreferences() {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) m_previous = value;
    setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
  }
  ~ScopedPreferences() {
    if (m_previous) {
      setenv("XDG_CONFIG_HOME", m_previous->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  ScopedPreferences(const ScopedPreferences&) = delete;
  ScopedPreferences& operator=(const ScopedPreferences&) = delete;

  platform::PreferencesStore store() const { return platform::PreferencesStore::standardUserDefaults(); }

 private:
  TempDir m_folder{"tavlo-calling-prefs"};
  std::optional<std::string> m_previous;
};

// The settings a job would take from `store` now; a test's own store is always readable.
inline RunSettings runSettingsOf(platform::Preferences& store) {
  RunSettings settings;
  std::string message;
  EXPECT_TRUE(readRunSettings(store, {}, settings, message)) << message;
  return settings;
}

}  // namespace tavlo::test
