#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

// Every test process gets its own preferences folder and the C.UTF-8 locale, so no test
// reads or changes the preferences of the person running them.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("LANG", "C.UTF-8", 1);
  static tavlo::test::TempDir configHome("xdg-config");
  setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1);
  return RUN_ALL_TESTS();
}
