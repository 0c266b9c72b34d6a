/*
 * Checks how stored preferences become the settings of one analysis. Each test puts a value into a
 * store in its own temporary folder, takes the settings through readRunSettings, and compares the
 * numbers used, the warnings and what the store holds afterwards. Bad values do not stop the
 * reading, they are replaced and named in a warning; a store that cannot be read does stop it.
 */
#include "calling/RunSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calling/PreferenceTable.h"
#include "platform/PreferencesStore.h"
#include "support/TempDir.h"

namespace tavlo {
namespace {

using platform::PreferenceValue;

class RunSettingsTest : public ::testing::Test {
 protected:
  // Declared before m_store, whose path is made from it.
  test::TempDir m_folder{"tavlo-run-settings"};
  platform::PreferencesStore m_store{m_folder / "preferences.plist"};

  RunSettings read() {
    RunSettings settings;
    std::string message;
    EXPECT_TRUE(readRunSettings(m_store, {}, settings, message)) << message;
    return settings;
  }
};

// There are two ways out for a bad threshold. A whole number below 1, such as "0" or -3, becomes
// 100, and that is written back as a number. Text that is no number, a fraction, a truth value or
// 99999999999, which is above the upper bound, gives 500 and leaves the store as it was. Usable
// text keeps its stored form too: " +250" counts as 250 and is not rewritten.
TEST_F(RunSettingsTest, AnUnusableThresholdIsNamedOnceWithTheValueUsed) {
  struct Case {
    PreferenceValue stored;
    std::int64_t used;
    std::string warning;                   // empty: none
    std::optional<PreferenceValue> after;  // what the store holds then
  };
  const std::string range = ", not a whole number from 1 to 2147483647; this analysis uses ";
  const std::vector<Case> cases = {
      {std::string("250"), 250, "", std::string("250")},
      {std::string(" +250"), 250, "", std::string(" +250")},
      {250.0, 250, "", 250.0},
      {std::string("0"), 100, "The preference nD1Threshold holds '0'" + range + "100, now stored in its place.",
       std::int64_t{100}},
      {std::int64_t{-3}, 100, "The preference nD1Threshold holds '-3'" + range + "100, now stored in its place.",
       std::int64_t{100}},
      {std::string("100,000"), 500, "The preference nD1Threshold holds '100,000'" + range + "500, its default.",
       std::string("100,000")},
      {std::string("abc"), 500, "The preference nD1Threshold holds 'abc'" + range + "500, its default.",
       std::string("abc")},
      {2.5, 500, "The preference nD1Threshold holds '2.5'" + range + "500, its default.", 2.5},
      {true, 500, "The preference nD1Threshold holds 'true'" + range + "500, its default.", true},
      {std::string("99999999999"), 500, "The preference nD1Threshold holds '99999999999'" + range + "500, its default.",
       std::string("99999999999")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored));
    ASSERT_TRUE(m_store.setValue(preference::kND1Threshold.key, c.stored));
    const RunSettings settings = read();
    EXPECT_EQ(settings.calls.nD1Threshold, c.used);
    EXPECT_EQ(settings.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
    EXPECT_EQ(m_store.valueForKey(preference::kND1Threshold.key), c.after);
  }
}

TEST_F(RunSettingsTest, NothingStoredGivesTheDefaultsAndNoWarning) {
  const RunSettings settings = read();
  EXPECT_EQ(settings.calls.nD1Threshold, 500);
  EXPECT_EQ(settings.calls.copyNumberOfInternalControl, 100000);
  EXPECT_TRUE(settings.warnings.empty());
  EXPECT_FALSE(m_store.valueForKey(preference::kND1Threshold.key).has_value()) << "no repair written";
}

// Unlike the threshold, a copy number below 1 falls back to its default of 100000. The reading
// kept for the record must show the value used, not the stored -5.
TEST_F(RunSettingsTest, ACopyNumberBelowOneGivesItsDefaultAndTheRecordSaysSo) {
  ASSERT_TRUE(m_store.setValue(preference::kCopyNumberOfInternalControl.key, std::string("-5")));
  const RunSettings settings = read();
  EXPECT_EQ(settings.calls.copyNumberOfInternalControl, 100000);
  ASSERT_EQ(settings.warnings.size(), 1u);
  // Without this flag the test would pass if the readings held no entry for the copy number, since
  // the loop would then check nothing.
  bool recorded = false;
  for (const auto& reading : settings.readings) {
    if (reading.key != preference::kCopyNumberOfInternalControl.key) continue;
    recorded = true;
    EXPECT_EQ(reading.value, "100000");
    EXPECT_EQ(reading.source, "default");
  }
  EXPECT_TRUE(recorded);
}

TEST_F(RunSettingsTest, AStoreThatCannotBeReadGivesNoSettings) {
  // A folder in the place of the file makes the reading fail whatever rights the tests run with,
  // even as root.
  std::filesystem::create_directories(m_store.path());
  RunSettings settings;
  std::string message;
  EXPECT_FALSE(readRunSettings(m_store, {}, settings, message));
  EXPECT_EQ(message, "The preferences file " + m_store.path().string() + " cannot be read: not a regular file.");
}

}  // namespace
}  // namespace tavlo
