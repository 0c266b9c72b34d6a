#include "scan/QualityCount.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavlo;

TEST(QualityCount, CountsQualitiesFromQ30UpAtEveryLengthAroundTheVectorWidthAndTheLanesFold) {
  for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 150, 255 * 16, 255 * 16 + 17, 10000}) {
    std::string quality;
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // Around the boundary ('>' is Q29, '?' Q30), and bytes of 128 and more, which are no quality.
      const char c = "#>?I~\x80\xff"[i % 7];
      quality += c;
      expected += c == '?' || c == 'I' || c == '~' ? 1 : 0;
    }
    EXPECT_EQ(countQ30(quality), expected) << "length " << length;
  }
}

TEST(QualityCount, AReadAddsItsBasesAndOnlyTheQualitiesUnderThem) {
  ReadQualityFigures figures;
  addRead(figures, "ACGT", "II#I");
  addRead(figures, "ACGTAC", "III");     // quality shorter: the bases without one are not Q30
  addRead(figures, "AC", "IIIIIIII");    // quality longer: only those under the bases count
  addRead(figures, "", "");
  EXPECT_EQ(figures, (ReadQualityFigures{4, 12, 3 + 3 + 2}));
  EXPECT_DOUBLE_EQ(*figures.meanLength(), 3.0);
  EXPECT_DOUBLE_EQ(*figures.q30Fraction(), 8.0 / 12.0);
  EXPECT_FALSE(ReadQualityFigures{}.q30Fraction());
  EXPECT_FALSE(ReadQualityFigures{}.meanLength());
}
