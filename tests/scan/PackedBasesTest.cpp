#include "scan/PackedBases.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace tavlo;

// Reads of every length around the packing's blocks of 64 and 16 bytes, with bytes other than
// A, C, G and T among them: the key at every position agrees with the key of the text there.
TEST(PackedBases, TheKeyAtEveryPositionIsTheKeyOfTheTextThere) {
  std::mt19937 random(7);
  const std::string bytes = "ACGTACGTACGTNacgt-\x80";
  PackedBases packed;
  for (std::size_t length = 0; length <= 200; ++length) {
    std::string read(length, 'A');
    for (char& c : read) c = bytes[random() % bytes.size()];
    packed.pack(read);
    for (const int bases : {1, 8, 16})
      for (std::size_t at = 0; at + static_cast<std::size_t>(bases) <= length; ++at)
        ASSERT_EQ(packed.keyAt(at, bases), PackedBases::keyOf(std::string_view(read).substr(at), bases))
            << "length " << length << " at " << at << " bases " << bases;
  }
}

TEST(PackedBases, ThePlainBasesHaveCodesOfTheirOwn) {
  std::set<std::uint32_t> codes;
  for (const char base : {'A', 'C', 'G', 'T'}) codes.insert(PackedBases::codeOf(base));
  EXPECT_EQ(codes.size(), 4u);
}
