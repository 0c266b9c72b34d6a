#include "scan/WindowStarts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavlo;

namespace {

const std::string kNormal = "GCTAAAGACAATTACATAACATACACGTCAGCACGAAACT";  // 40 bases

std::string withBase(std::string text, std::size_t at, char base) {
  text[at] = base;
  return text;
}

}  // namespace

// Windows of 16 bases, four in a row, over 40 plain bases: the first can start at 0 .. 21.
TEST(LeastSharedWindowStarts, TextsAlikeInPartTakeTheWindowsOverTheBasesWhereTheyDiffer) {
  struct Case {
    std::string label;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> starts;
  };
  const std::string unrelated = "TTGCAGGCTCAAGGTCACTTGGATCCAAG";
  const std::vector<Case> cases = {
      {"texts met nowhere else keep the first windows", {kNormal, unrelated}, {0, 0}},
      // All four windows cover base 30 from 15 on.
      {"a mutant at base 30 and its normal", {kNormal, withBase(kNormal, 30, 'A'), unrelated}, {15, 15, 0}},
      {"a difference the first windows cover changes nothing", {kNormal, withBase(kNormal, 2, 'G')}, {0, 0}},
      // Only the last window reaches the last base: the last four are met least.
      {"a difference at the last base", {kNormal, withBase(kNormal, 39, 'A')}, {21, 21}},
      // The normal's first windows are the mutant at 30's, which takes others, so it keeps them;
      // the mutant at 8 is alone in its first windows.
      {"three alleles", {kNormal, withBase(kNormal, 30, 'A'), withBase(kNormal, 8, 'T')}, {0, 15, 0}},
      {"the same text twice: no window keeps them apart", {kNormal, kNormal}, {0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> texts(c.texts.begin(), c.texts.end());
    EXPECT_EQ(leastSharedWindowStarts(texts, 16, 4), c.starts) << c.label;
  }
}
