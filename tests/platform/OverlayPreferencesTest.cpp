/*
 * Checks a layer of preferences that holds some keys in memory for one run and passes the rest to
 * a file-backed store. Each test writes through the layer and then looks at both the layer and the
 * store behind it, to see where a value ended up. A held key hides the stored one and takes the
 * writes made to it, while a key that is not held is read from and written to the file.
 */
#include "platform/OverlayPreferences.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/PreferencesStore.h"
#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

class OverlayPreferencesTest : public ::testing::Test {
 protected:
  // Declaration order matters: the store needs the folder's path and the layer needs the store,
  // and destruction runs the other way round.
  test::TempDir m_folder{"tavlo-overlay"};
  PreferencesStore m_file{m_folder / "preferences.plist"};
  OverlayPreferences m_overlay{m_file};
};

TEST_F(OverlayPreferencesTest, AHeldKeyIsReadAndWrittenInFrontOfTheFile) {
  m_file.setValue("nD1Threshold", std::string("500"));
  m_overlay.hold("nD1Threshold", std::string("250"));
  EXPECT_EQ(m_overlay.valueForKey("nD1Threshold"), PreferenceValue(std::string("250")));
  // The write also changes the kind of the held value, from a string to an integer.
  m_overlay.setValue("nD1Threshold", std::int64_t{100});  // a repair during the run
  std::string message;
  // True although "1" is dropped: the result says that the key has a value, not that this call
  // stored one.
  EXPECT_TRUE(m_overlay.setValueIfAbsent("nD1Threshold", std::string("1"), message)) << "a held key is present";
  EXPECT_EQ(m_overlay.valueForKey("nD1Threshold"), PreferenceValue(std::int64_t{100}));
  EXPECT_EQ(m_file.valueForKey("nD1Threshold"), PreferenceValue(std::string("500"))) << "the file is untouched";
}

TEST_F(OverlayPreferencesTest, EveryOtherKeyGoesToTheFile) {
  m_overlay.hold("nD1Threshold", std::string("250"));
  EXPECT_FALSE(m_overlay.valueForKey("windowSizeMidi").has_value());
  std::string message;
  EXPECT_TRUE(m_overlay.setValueIfAbsent("windowSizeMidi", false, message)) << message;
  m_overlay.setValue("nD2Threshold", std::int64_t{10});
  EXPECT_EQ(m_file.valueForKey("windowSizeMidi"), PreferenceValue(false));
  EXPECT_EQ(m_file.valueForKey("nD2Threshold"), PreferenceValue(std::int64_t{10}));
  EXPECT_EQ(m_overlay.valueForKey("nD2Threshold"), PreferenceValue(std::int64_t{10}));
  // Writing other keys must not carry the held one into the file.
  EXPECT_FALSE(m_file.valueForKey("nD1Threshold").has_value());
}

TEST_F(OverlayPreferencesTest, EachKeyNamesWhereItsValueComesFrom) {
  m_file.setValue("nD1Threshold", std::string("500"));
  m_file.setValue("nD2Threshold", std::string("10"));
  m_overlay.hold("nD1Threshold", std::int64_t{20});
  // This key is held with nothing in the file behind it, so being held does not depend on a stored
  // value.
  m_overlay.hold("calculateFalsePositiveRate", true);
  EXPECT_EQ(m_overlay.sourceOfKey("nD1Threshold"), PreferenceSource::heldForRun) << "held in front of the file";
  EXPECT_EQ(m_overlay.sourceOfKey("calculateFalsePositiveRate"), PreferenceSource::heldForRun);
  EXPECT_EQ(m_overlay.sourceOfKey("nD2Threshold"), PreferenceSource::storeBehind);
  EXPECT_EQ(m_overlay.sourceOfKey("copyNumberOfInternalControl"), PreferenceSource::notStored);
  std::string message;
  ASSERT_TRUE(m_overlay.setValueIfAbsent("copyNumberOfInternalControl", std::string("100000"), message)) << message;
  // The same key was notStored three lines up; the write went through to the file, so its source
  // changes at once.
  EXPECT_EQ(m_overlay.sourceOfKey("copyNumberOfInternalControl"), PreferenceSource::storeBehind);
}

}  // namespace
}  // namespace tavlo::platform
