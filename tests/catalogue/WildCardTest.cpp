/*
 * Tests matching with nucleotide ambiguity codes at three levels: a pair of characters, the search
 * for a pattern in a text, and the question whether a sequence holds anything but plain bases. The
 * pair rule is compared with a small table-driven model for all pairs of bytes and then with cases
 * written out by hand, which do not depend on that table.
 */
#include "catalogue/WildCard.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tavlo {
namespace {

// The nucleotide ambiguity codes and the plain bases each stands for.
const std::map<char, std::string> kCodes = {
    {'R', "AG"}, {'Y', "CT"}, {'S', "CG"}, {'W', "AT"}, {'K', "GT"},
    {'M', "AC"}, {'B', "CGT"}, {'D', "AGT"}, {'H', "ACT"}, {'V', "ACG"},
};

// True only if code is in the table and base is one of its plain bases. A code therefore never
// stands for another code, and N, which has no entry, stands for nothing.
bool standsFor(char code, char base) {
  const auto it = kCodes.find(code);
  return it != kCodes.end() && it->second.find(base) != std::string::npos;
}

TEST(WildCard, MatchesEveryPairOfBytesByTheAmbiguityCodes) {
  // The counters are int because an unsigned char could never reach 256 and the loop would not
  // end.
  for (int t = 0; t < 256; ++t) {
    for (int p = 0; p < 256; ++p) {
      const char text = static_cast<char>(t);
      const char pattern = static_cast<char>(p);
      // Equal characters match, and so does a code with one of its bases, whichever side it is on.
      // R and D do not match, although both include A and G, since neither stands for the other's
      // letter.
      const bool expected = text == pattern || standsFor(text, pattern) || standsFor(pattern, text);
      ASSERT_EQ(baseMatchesWithWildCard(text, pattern), expected) << "text " << t << " pattern " << p;
    }
  }
}

TEST(WildCard, KeepsNLowerCaseAndDifferentCodesApart) {
  struct Case {
    char text;
    char pattern;
    bool matches;
  };
  const Case cases[] = {
      {'R', 'A', true},  {'A', 'R', true},  {'R', 'G', true},  {'R', 'C', false}, {'V', 'T', false},
      {'B', 'T', true},  {'R', 'R', true},  {'R', 'D', false}, {'D', 'R', false}, {'N', 'N', true},
      {'N', 'A', false}, {'A', 'N', false}, {'N', 'R', false}, {'a', 'a', true},  {'a', 'A', false},
      {'r', 'a', false}, {'R', 'a', false}, {'r', 'A', false}, {'A', 'A', true},  {'A', 'C', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(baseMatchesWithWildCard(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;
}

TEST(WildCard, FindsTheFirstCompatibleStart) {
  struct Case {
    std::string text;
    std::string pattern;
    std::optional<std::size_t> start;
  };
  // The expected start counts from 0 and is the lowest one that fits. For "GT" in "AARTT", starts
  // 0 and 1 fail on A against G, and start 2 pairs R with G and T with T. An empty pattern is
  // found at 0, even in an empty text.
  const Case cases[] = {
      {"AARTT", "GT", 2},  // R in the text stands for G
      {"TTAGG", "RG", 2},  // R in the pattern stands for A
      {"AACCTTGGAGCAGGTGGCGTAGGCAA", "CCTTGGAGCA", 2},
      {"GAGA", "GA", 0},
      {"ACGTN", "N", 4},
      {"ACGT", "N", std::nullopt},
      {"acgt", "ACGT", std::nullopt},
      {"ACGT", "ACGT", 0},
      {"ACG", "ACGT", std::nullopt},
      {"ACGT", "", 0},
      {"", "", 0},
      {"", "A", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findSeqWithWildCard(c.text, c.pattern), c.start) << c.text << " / " << c.pattern;
}

TEST(WildCard, FlagsEveryCharacterButPlainBasesOfEitherCase) {
  // N is flagged here although it matches nothing but itself in a comparison.
  EXPECT_TRUE(containsWildCard("ACGN"));
  EXPECT_TRUE(containsWildCard("ACGR"));
  EXPECT_TRUE(containsWildCard("AC GT"));
  EXPECT_FALSE(containsWildCard("acgt"));
  EXPECT_FALSE(containsWildCard("ACGTacgt"));
  EXPECT_FALSE(containsWildCard(""));
}

}  // namespace
}  // namespace tavlo
