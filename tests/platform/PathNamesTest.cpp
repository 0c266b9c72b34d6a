/*
 * Checks that the last component of a path is found despite a trailing slash, and that "/" gives
 * itself.
 */
#include "platform/PathNames.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(PathNames, LastPathComponentIgnoresTrailingSlashes) {
  EXPECT_EQ(lastPathComponent("/data/run7"), "run7");
  EXPECT_EQ(lastPathComponent("/data/run7/"), "run7");
  EXPECT_EQ(lastPathComponent("run7"), "run7");
  EXPECT_EQ(lastPathComponent(""), "");
  EXPECT_EQ(lastPathComponent("/"), "/");
}

}  // namespace
}  // namespace tavlo
