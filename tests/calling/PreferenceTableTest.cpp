/*
 * Checks which defaults are written to the preferences at application start and at window load,
 * and that neither replaces a value already stored. Each test works on its own property list in a
 * temporary folder, runs one of the two writers through storeDefaults, and then looks at the
 * store's values or at the file's text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calling/PreferenceTable.h"
#include "platform/PreferencesStore.h"
#include "support/TempDir.h"

namespace tavlo {
namespace {

using platform::PreferencesStore;
using platform::PreferenceValue;

class PreferencesDefaultsTest : public ::testing::Test {
 protected:
  // Declared before the store because the store's path is built from it; members are also
  // destroyed in reverse order, so the folder outlives the store.
  test::TempDir m_folder{"tavlo-defaults"};
  PreferencesStore m_store{m_folder / "preferences.plist"};

  // Takes either writer, since both share this signature. The ASSERT leaves only this helper when
  // it fails, so the calling test goes on to its own checks.
  void storeDefaults(bool (*write)(platform::Preferences&, std::string&)) {
    std::string message;
    ASSERT_TRUE(write(m_store, message)) << message;
  }
};

TEST_F(PreferencesDefaultsTest, AFirstStartWritesTheFiveDefaultsInOrder) {
  storeDefaults(writeApplicationStartDefaults);
  const auto values = m_store.allValues();
  EXPECT_EQ(values.size(), 5u);
  EXPECT_EQ(m_store.valueForKey(preference::kLeaveIntermediateFiles.key), PreferenceValue(false));
  EXPECT_EQ(m_store.valueForKey(preference::kCalculateFalsePositiveRate.key), PreferenceValue(false));
  // The thresholds are stored as strings, not numbers, and the comparison includes the type.
  EXPECT_EQ(m_store.valueForKey(preference::kND1Threshold.key), PreferenceValue(std::string("500")));
  EXPECT_EQ(m_store.valueForKey(preference::kND2Threshold.key), PreferenceValue(std::string("10")));
  EXPECT_EQ(m_store.valueForKey(preference::kWindowSizeMidi.key), PreferenceValue(false));
  // Two known keys stay absent after a start; the copy number is written by the window load
  // instead.
  EXPECT_FALSE(m_store.valueForKey(preference::kLeaveFileForFailedToBeAssignedReads.key).has_value());
  EXPECT_FALSE(m_store.valueForKey(preference::kCopyNumberOfInternalControl.key).has_value());

  // The file lists the keys in the order they were written.
  const std::string xml = test::readFile(m_store.path());
  const std::vector<std::string_view> order = {
      preference::kLeaveIntermediateFiles.key, preference::kCalculateFalsePositiveRate.key,
      preference::kND1Threshold.key, preference::kND2Threshold.key, preference::kWindowSizeMidi.key};
  std::size_t previous = 0;
  for (std::string_view key : order) {
    // The whole key element is searched, so a key whose name begins another key's name cannot
    // match in its place.
    const std::size_t at = xml.find("<key>" + std::string(key) + "</key>");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, previous) << key;
    previous = at;
  }
}

TEST_F(PreferencesDefaultsTest, ALaterStartKeepsWhatIsStored) {
  storeDefaults(writeApplicationStartDefaults);
  // An integer where the default is a string: a present key is kept whatever its type, so the
  // writer tests for presence only.
  m_store.setValue(preference::kND1Threshold.key, std::int64_t{100});
  m_store.setValue(preference::kWindowSizeMidi.key, true);
  m_store.removeValueForKey(preference::kND2Threshold.key);
  const std::string before = test::readFile(m_store.path());

  storeDefaults(writeApplicationStartDefaults);
  EXPECT_EQ(m_store.valueForKey(preference::kND1Threshold.key), PreferenceValue(std::int64_t{100}));
  EXPECT_EQ(m_store.valueForKey(preference::kWindowSizeMidi.key), PreferenceValue(true));
  EXPECT_EQ(m_store.valueForKey(preference::kND2Threshold.key), PreferenceValue(std::string("10")));  // removed: back

  const std::string settled = test::readFile(m_store.path());
  // The removed ND2 threshold is back, so the file must have changed. This shows that the
  // comparison after the next start can tell a rewritten value from an untouched file.
  EXPECT_NE(settled, before);
  storeDefaults(writeApplicationStartDefaults);
  EXPECT_EQ(test::readFile(m_store.path()), settled) << "a start with every key present changes nothing";
}

TEST_F(PreferencesDefaultsTest, AWindowLoadWritesTheCopyNumberOnlyWhereAbsent) {
  storeDefaults(writeWindowLoadDefaults);
  EXPECT_EQ(m_store.valueForKey(preference::kCopyNumberOfInternalControl.key), PreferenceValue(std::string("100000")));
  // A single value shows that the window load writes none of the application start's five
  // defaults.
  EXPECT_EQ(m_store.allValues().size(), 1u);

  m_store.setValue(preference::kCopyNumberOfInternalControl.key, std::string("50000"));
  storeDefaults(writeWindowLoadDefaults);
  EXPECT_EQ(m_store.valueForKey(preference::kCopyNumberOfInternalControl.key), PreferenceValue(std::string("50000")));
}

}  // namespace
}  // namespace tavlo
