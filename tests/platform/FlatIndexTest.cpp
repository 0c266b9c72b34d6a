#include "platform/FlatIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlo::platform {
namespace {

// Texts numbered by their place in `texts`, all with the one hash given: every lookup probes
// past the others, as texts whose hashes collide do.
std::uint32_t& numberOf(FlatIndex& index, const std::vector<std::string>& texts, std::uint32_t key,
                        std::uint64_t hash) {
  return index.find(hash, key, [&](std::uint32_t other) { return texts[other] == texts[key]; });
}

TEST(FlatIndex, KeepsTheNumberStoredForAKeyAndTellsAKeyNotSeenYet) {
  FlatIndex index;
  const std::vector<std::string> texts = {"ACGT", "TTGA", "ACGT"};
  std::uint32_t& first = numberOf(index, texts, 0, 7);
  EXPECT_EQ(first, FlatIndex::kAbsent);
  first = 100;
  EXPECT_EQ(numberOf(index, texts, 1, 7), FlatIndex::kAbsent);  // same hash, another text
  numberOf(index, texts, 1, 7) = 101;
  EXPECT_EQ(numberOf(index, texts, 2, 7), 100u);  // an equal text under another number
  EXPECT_EQ(numberOf(index, texts, 1, 7), 101u);
}

TEST(FlatIndex, FindsEveryKeyAgainAfterGrowing) {
  FlatIndex index;
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back("E" + std::to_string(i));
  for (std::uint32_t key = 0; key < texts.size(); ++key) numberOf(index, texts, key, key % 64) = key * 3;
  for (std::uint32_t key = 0; key < texts.size(); ++key) EXPECT_EQ(numberOf(index, texts, key, key % 64), key * 3);
}

}  // namespace
}  // namespace tavlo::platform
