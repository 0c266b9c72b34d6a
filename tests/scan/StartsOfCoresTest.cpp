#include "scan/StartsOfCores.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace tavlo;

// Far more ids than the first table holds, spread like core ids of a large panel: every one
// keeps its own start through the growth, a second entry replaces the first, and a clear forgets
// them all while the next read's entries stand on their own.
TEST(StartsOfCores, KeepsEveryStartEnteredUntilCleared) {
  StartsOfCores starts;
  const auto idOf = [](std::uint32_t n) { return n * 7919u % 30011u; };
  for (std::uint32_t n = 0; n < 1000; ++n) starts.enter(idOf(n), static_cast<std::ptrdiff_t>(n));
  starts.enter(idOf(5), -2);
  for (std::uint32_t n = 0; n < 1000; ++n) {
    const std::ptrdiff_t* start = starts.find(idOf(n));
    ASSERT_NE(start, nullptr) << "id " << idOf(n);
    EXPECT_EQ(*start, n == 5 ? -2 : static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(starts.find(idOf(1000)), nullptr);

  starts.clear();
  for (std::uint32_t n = 0; n < 1000; ++n) EXPECT_EQ(starts.find(idOf(n)), nullptr) << "id " << idOf(n);
  starts.enter(idOf(3), 40);
  ASSERT_NE(starts.find(idOf(3)), nullptr);
  EXPECT_EQ(*starts.find(idOf(3)), 40);
  EXPECT_EQ(starts.find(idOf(4)), nullptr);
}
