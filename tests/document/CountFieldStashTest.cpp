#include "document/CountFieldStash.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace std::chrono_literals;

namespace {
using Texts = CountFieldStash::FieldTexts;
}  // namespace

TEST(CountFieldStash, KeepsOnlyTheCountFields) {
  EXPECT_TRUE(CountFieldStash::keeps(WindowField::totalNumberOfReads));
  EXPECT_TRUE(CountFieldStash::keeps(WindowField::readsMapped));
  EXPECT_TRUE(CountFieldStash::keeps(WindowField::readsFailedToBeMapped));
  EXPECT_FALSE(CountFieldStash::keeps(WindowField::file1));
  EXPECT_FALSE(CountFieldStash::keeps(WindowField::file2));
}

// The first change is handed over at once, later ones once the interval has passed; what is
// taken is each field's latest text, in field order, and nothing is taken twice.
TEST(CountFieldStash, HandsOverTheLatestTextsOncePerInterval) {
  CountFieldStash stash(50ms);
  const auto start = CountFieldStash::Clock::time_point{} + 1h;
  EXPECT_TRUE(stash.keep(WindowField::totalNumberOfReads, "0", start));
  EXPECT_EQ(stash.take(), (Texts{{WindowField::totalNumberOfReads, "0"}}));
  EXPECT_EQ(stash.take(), Texts{});

  EXPECT_FALSE(stash.keep(WindowField::totalNumberOfReads, "1000", start + 10ms));
  EXPECT_FALSE(stash.keep(WindowField::readsFailedToBeMapped, "0", start + 20ms));
  EXPECT_FALSE(stash.keep(WindowField::readsMapped, "0", start + 30ms));
  EXPECT_FALSE(stash.keep(WindowField::totalNumberOfReads, "2000", start + 49ms));
  EXPECT_TRUE(stash.keep(WindowField::totalNumberOfReads, "3000", start + 50ms));
  EXPECT_EQ(stash.take(), (Texts{{WindowField::totalNumberOfReads, "3000"},
                                 {WindowField::readsMapped, "0"},
                                 {WindowField::readsFailedToBeMapped, "0"}}));
  // Taken before its time (another report follows it): the interval still runs from the last.
  EXPECT_FALSE(stash.keep(WindowField::readsMapped, "2990", start + 60ms));
  EXPECT_EQ(stash.take(), (Texts{{WindowField::readsMapped, "2990"}}));
  EXPECT_TRUE(stash.keep(WindowField::readsMapped, "3000", start + 100ms));
}
