/*
 * Checks that a relative path is completed from the current folder and an absolute one stays,
 * apart from a slash at its end.
 */
#include "platform/WholePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace tavlo {
namespace {

TEST(WholePath, MakesARelativePathWholeAndKeepsAnAbsoluteOne) {
  const std::filesystem::path here = std::filesystem::current_path();
  // ".." is resolved in the relative case but kept in the absolute one, where /data could be a
  // link to elsewhere.
  const std::pair<std::filesystem::path, std::filesystem::path> cases[] = {
      {"/data/run7.tavlo", "/data/run7.tavlo"},
      {"/data/run7/", "/data/run7"},
      {"/data/../run7.tavlo", "/data/../run7.tavlo"},
      {"/", "/"},
      {"run7.tavlo", here / "run7.tavlo"},
      {"sub/../run7.tavlo", here / "run7.tavlo"},
      {"./run7/", here / "run7"},
      {".", here},
  };
  for (const auto& [given, whole] : cases) {
    SCOPED_TRACE(given.string());
    EXPECT_EQ(wholePath(given), whole);
  }
}

}  // namespace
}  // namespace tavlo
